// What scripts cannot show of the small library: that `a = set(a, i, v)` stores into the
// very payload the variable holds (and copies when another value shares it), that a store
// refused by the memory budget leaves the variable as it was, the first-pass rule for
// library calls, and command-line words that are not UTF-8.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"
#include "interpreter/dict.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "support/memory_budget.h"

namespace kovrel {
namespace {

// Runs `source` statement by statement on `interp`, as the interactive loop does.
void run_entry(Interpreter& interp, const std::string& source) {
    run_entry(interp, parse_program(tokenize(source)));
}

const void* array_payload(const Interpreter& interp, const char* name) {
    return interp.env.get(intern(name)).as_array().data();
}

TEST(SetInPlace, StoresIntoTheVariablesOwnArrayAndCopiesWhenShared) {
    struct Case {
        const char* update;
        bool in_place;
    };
    const std::vector<Case> cases = {
        {"a = set(a, 3, 7)", true},
        {"let a = set(a, 3, 7)", true},
        {"def f() { global a  a = set(a, 3, 7) } f()", true},
        {"b = a  a = set(a, 3, 7)", false},           // b still holds the old array
        {"a = set(a, 3, a)", false},                  // the element holds it too
        {"def set(x, i, v) { return x } a = set(a, 3, 7)", true},  // a user's set: nothing stored
    };
    for (const Case& c : cases) {
        Interpreter interp(standard_library());
        run_entry(interp, "a = [] for i in 0..1000 { a = push(a, i) }");
        const void* before = array_payload(interp, "a");
        run_entry(interp, c.update);
        EXPECT_EQ(array_payload(interp, "a") == before, c.in_place) << c.update;
    }
}

// The interactive loop abandons an entry that runs out of memory and goes on with the
// variable as it was before the entry.
TEST(SetInPlace, RefusedStoreKeepsTheOldValue) {
    Interpreter interp(standard_library());
    // Three keys fill the map's first table: a fourth makes it allocate a larger one.
    run_entry(interp, "d = {a: 1, b: 2, c: 3}");
    ASSERT_EQ(interp.env.get(intern("d")).as_dict().size(), 3u);
    const LoweredBlock update = interp.lower(parse_program(tokenize("d = set(d, \"fourth\", 4)")));
    set_memory_budget(memory_in_use() + 16);  // below the larger table
    bool failed = false;
    try {
        interp.execute(*update.statements[0]);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    set_memory_budget(0);
    EXPECT_TRUE(failed);
    const Value& d = interp.env.get(intern("d"));
    ASSERT_TRUE(d.is(ValueKind::Dict));
    EXPECT_EQ(d.as_dict().size(), 3u);
    EXPECT_EQ(d.as_dict().find(std::string_view("fourth")), nullptr);
}

TEST(VisibleEffects, LibraryCallsCountAsUserFunctionCalls) {
    for (const char* source : {"str(1)", "keys({a: 1})", "args()", "len(format(\"{}\", 1))"}) {
        const StmtList program = parse_program(tokenize(std::string("let x = ") + source));
        EXPECT_TRUE(may_have_visible_effect(*program.at(0)->as<LetStmt>().value, standard_library())) << source;
    }
}

TEST(Args, WordsThatAreNotUtf8GetReplacementCharacters) {
    Interpreter interp(standard_library());
    interp.script_arguments = {"plain", "caf\xc3\xa9", "\xff", "a\xc3", "\xed\xa0\x80"};
    run_entry(interp, "r = args()");
    const Value& r = interp.env.get(intern("r"));
    ASSERT_TRUE(r.is(ValueKind::Array));
    const std::vector<std::string> expected = {
        "plain", "caf\xc3\xa9", "\xef\xbf\xbd", "a\xef\xbf\xbd",
        "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",  // an encoded surrogate: three stray bytes
    };
    ASSERT_EQ(r.as_array().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.as_array()[i].as_string(), expected[i]) << i;
}

}  // namespace
}  // namespace kovrel
