// The standard library's tables, walked row by row: the language's 39 built-ins in their
// order with their minimum counts and effect flags, the extensions after them, names that
// lookup finds, and the facts derived from the rows (dispatch's minimum count, the first
// pass's effect test) agreeing with them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/builtin_table.h"
#include "builtins/library_state.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "support/output.h"

namespace kovrel {
namespace {

constexpr bool effect = true;
constexpr bool none = false;

struct Expected {
    std::string_view name;
    unsigned min_args;
    bool visible_effect;
};

// The language's table of built-ins, in its order. With fewer arguments than the minimum a
// call gives Null (the type tests: false, so theirs is 0).
constexpr Expected language_builtins[] = {
    {"print", 0, effect},         {"input", 1, effect},       {"len", 1, none},
    {"push", 2, none},            {"pop", 1, none},           {"reverse", 1, none},
    {"contains", 2, none},        {"split", 2, none},         {"slice", 3, none},
    {"upper", 1, none},           {"lower", 1, none},         {"concat", 0, none},
    {"typeof", 1, none},          {"is_number", 0, none},     {"is_string", 0, none},
    {"is_array", 0, none},        {"is_dict", 0, none},       {"abs", 1, none},
    {"sqrt", 1, none},            {"pow", 2, none},           {"floor", 1, none},
    {"ceil", 1, none},            {"round", 1, none},         {"min", 2, none},
    {"max", 2, none},             {"random", 0, effect},      {"random_range", 2, effect},
    {"window", 2, effect},        {"present", 0, effect},     {"is_open", 0, effect},
    {"clear", 0, effect},         {"window_width", 0, effect}, {"window_height", 0, effect},
    {"rect", 4, none},            {"color", 3, none},         {"circle", 3, none},
    {"triangle", 6, none},        {"draw", 2, effect},        {"fill", 2, effect},
};

TEST(BuiltinTable, HoldsTheLanguagesBuiltinsInOrder) {
    const std::span<const LibraryFunction> rows = builtin_functions();
    ASSERT_EQ(rows.size(), std::size(language_builtins));
    ASSERT_EQ(rows.size(), builtin_count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Expected& expected = language_builtins[i];
        EXPECT_EQ(rows[i].name, expected.name) << i;
        EXPECT_EQ(rows[i].min_args, expected.min_args) << expected.name;
        EXPECT_EQ(rows[i].visible_effect, expected.visible_effect) << expected.name;
        EXPECT_NE(rows[i].function, nullptr) << expected.name;
        EXPECT_EQ(&builtin_function(static_cast<BuiltinId>(i)), &rows[i]) << expected.name;
    }
    EXPECT_EQ(standard_library().builtins.data(), rows.data());
    EXPECT_EQ(standard_library().extensions.data(), extension_functions().data());
}

// Extension calls count as calls of user functions for the first pass.
TEST(BuiltinTable, ExtensionsFollowWithEffects) {
    ASSERT_FALSE(extension_functions().empty());
    for (const LibraryFunction& row : extension_functions()) {
        EXPECT_TRUE(row.visible_effect) << row.name;
        EXPECT_NE(row.function, nullptr) << row.name;
    }
}

TEST(BuiltinTable, NamesAreUniqueAndLookupFindsTheirRows) {
    const Library& library = standard_library();
    std::set<std::string_view> seen;
    for (const LibraryFunction& row : library.builtins) {
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        EXPECT_EQ(library.find_builtin(row.name), &row);
        EXPECT_EQ(library.find_extension(row.name), nullptr) << row.name;
    }
    for (const LibraryFunction& row : library.extensions) {
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        EXPECT_EQ(library.find_extension(row.name), &row);
        EXPECT_EQ(library.find_builtin(row.name), nullptr) << row.name;
    }
    // Whole names, byte for byte.
    for (std::string_view other : {"", "Print", "print ", "prin", "printx", "window_heigh", "_"}) {
        EXPECT_EQ(library.find_builtin(other), nullptr) << other;
        EXPECT_EQ(library.find_extension(other), nullptr) << other;
    }
}

TEST(BuiltinTable, UpdatesInPlaceBelongToPushConcatAndSet) {
    const Library& library = standard_library();
    std::vector<std::string_view> updating;
    for (const auto table : {library.builtins, library.extensions})
        for (const LibraryFunction& row : table)
            if (row.in_place != InPlaceUpdate::None) updating.push_back(row.name);
    EXPECT_EQ(updating, (std::vector<std::string_view>{"push", "concat", "set"}));
    EXPECT_EQ(library.find_builtin("push")->in_place, InPlaceUpdate::AppendElement);
    EXPECT_EQ(library.find_builtin("concat")->in_place, InPlaceUpdate::AppendText);
    EXPECT_EQ(library.find_extension("set")->in_place, InPlaceUpdate::StoreElement);
}

// Runs `source` statement by statement on `interp`, as the interactive loop does.
void run_entry(Interpreter& interp, const std::string& source) {
    run_entry(interp, parse_program(tokenize(source)));
}

// The first-pass effect test reads the rows: a call of a built-in with no argument has an
// effect exactly when its row says so, and any other name may (a user function or an
// extension).
TEST(BuiltinTable, FirstPassEffectTestFollowsTheRows) {
    const Library& library = standard_library();
    const auto call_has_effect = [&](std::string_view name) {
        const StmtList program = parse_program(tokenize("let x = " + std::string(name) + "()"));
        return may_have_visible_effect(*program.at(0)->as<LetStmt>().value, library);
    };
    for (const LibraryFunction& row : library.builtins) EXPECT_EQ(call_has_effect(row.name), row.visible_effect) << row.name;
    for (const LibraryFunction& row : library.extensions) EXPECT_TRUE(call_has_effect(row.name)) << row.name;
    EXPECT_TRUE(call_has_effect("not_in_any_table"));
}

// Dispatch takes each row's minimum: one argument fewer gives Null and evaluates nothing.
TEST(BuiltinTable, FewerArgumentsThanTheMinimumEvaluateNone) {
    Interpreter interp(standard_library());
    run_entry(interp, "hit = false def mark() { global hit  hit = true  return 1 }");
    for (const auto table : {standard_library().builtins, standard_library().extensions}) {
        for (const LibraryFunction& row : table) {
            if (row.min_args == 0) continue;
            std::string call = std::string(row.name) + "(";
            for (unsigned i = 0; i + 1 < row.min_args; ++i) call += i == 0 ? "mark()" : ", mark()";
            run_entry(interp, "r = " + call + ")");
            EXPECT_TRUE(interp.lookup_variable(intern("r")).is_null()) << call;
            EXPECT_FALSE(interp.lookup_variable(intern("hit")).as_boolean()) << call;
        }
    }
}

// A built-in flagged without effect writes nothing and never reaches for the window, given
// arguments it accepts. Every such row needs a call here.
TEST(BuiltinTable, BuiltinsWithoutEffectWriteAndDrawNothing) {
    const std::vector<std::string> calls = {
        "len(\"ab\")", "push([1], 2)", "pop([1, 2])", "reverse([1, 2])", "contains(\"ab\", \"b\")",
        "split(\"a,b\", \",\")", "slice(\"abc\", 0, 2)", "upper(\"a\")", "lower(\"A\")",
        "concat(\"a\", 1, [2])", "typeof(1.5)", "is_number(1)", "is_string(\"\")", "is_array([])",
        "is_dict({})", "abs(-2)", "sqrt(4)", "pow(2, 3)", "floor(1.5)", "ceil(1.5)", "round(1.5)",
        "min(1, 2.5)", "max(1, 2.5)", "rect(0, 0, 4, 4)", "color(1, 2, 3)", "circle(5, 5, 2)",
        "triangle(0, 0, 4, 0, 0, 4)",
    };
    std::set<std::string_view> covered;
    for (const std::string& call : calls) covered.insert(std::string_view(call).substr(0, call.find('(')));
    for (const LibraryFunction& row : builtin_functions())
        EXPECT_EQ(covered.count(row.name) == 1, !row.visible_effect) << row.name;

    Interpreter interp(standard_library());
    for (const std::string& call : calls) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        run_entry(interp, "r = " + call);
        out_flush();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << call;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << call;
        EXPECT_FALSE(interp.lookup_variable(intern("r")).is_null()) << call << " refused its arguments";
        EXPECT_FALSE(canvas_of(interp).sdl_handle) << call;
    }
}

}  // namespace
}  // namespace kovrel
