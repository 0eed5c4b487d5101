// What scripts cannot show directly: the number conversions at their limits, which
// initialisers count as visible effects, and the interpreter's state after a run is
// abandoned by a fatal error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"
#include "builtins/builtins.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/memory_budget.h"

namespace kovrel {
namespace {

constexpr std::int64_t int_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();

TEST(ToIntArg, TruncatesSaturatesAndRejectsNonNumbers) {
    struct Case {
        Value input;
        std::optional<std::int64_t> expected;
    };
    const double two_to_63 = 9223372036854775808.0;
    const std::vector<Case> cases = {
        {Value::integer(int_min), int_min},
        {Value::floating(2.9), 2},
        {Value::floating(-2.9), -2},
        {Value::floating(-0.0), 0},
        {Value::floating(std::nan("")), 0},
        {Value::floating(two_to_63), int_max},
        {Value::floating(-two_to_63), int_min},  // exactly representable: no saturation needed
        {Value::floating(std::nextafter(two_to_63, 0.0)), 9223372036854774784},
        {Value::floating(1e300), int_max},
        {Value::floating(-HUGE_VAL), int_min},
        {Value::boolean(true), std::nullopt},
        {Value::string("1"), std::nullopt},
        {Value::null(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(to_int_arg(c.input), c.expected) << display_string(c.input);
}

TEST(ToFloatArg, WidensIntegersAndRejectsNonNumbers) {
    EXPECT_EQ(to_float_arg(Value::integer(int_max)), 9223372036854775808.0);
    EXPECT_EQ(to_float_arg(Value::floating(-1.5)), -1.5);
    EXPECT_EQ(to_float_arg(Value::boolean(false)), std::nullopt);
    EXPECT_EQ(to_float_arg(Value::array()), std::nullopt);
}

// The initialiser of `let x = <source>`.
bool initialiser_has_effect(const std::string& source) {
    const StmtList program = parse_program(tokenize("let x = " + source));
    return may_have_visible_effect(*program.at(0)->as<LetStmt>().value, standard_library());
}

TEST(VisibleEffects, ClassifiesInitialisers) {
    struct Case {
        const char* source;
        bool effect;
    };
    const std::vector<Case> cases = {
        {"1 + 2 * n", false},
        {"[1, {a: \"s\"}, 0..3, n[2], -m]", false},
        {"len(upper(\"a\")) + pow(2, 3)", false},
        {"rect(1, 2, 3, 4)", false},
        {"10 / 2 + 7 % -3", false},   // divisor a non-zero literal
        {"1.0 / 0.0", false},         // a float literal is never the integer 0
        {"10 / 0", true},
        {"10 % n", true},
        {"10 / (2 - 2)", true},
        {"f()", true},                // a user function can do anything
        {"len([g(1)])", true},
        {"print(1)", true},
        {"input(\"?\")", true},
        {"random()", true},
        {"random_range(1, 5)", true},
        {"window_width()", true},
        {"{a: {b: fill(r, c)}}", true},
        {"n[is_open()]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(initialiser_has_effect(c.source), c.effect) << c.source;
}

// Runs `source` statement by statement on `interp`, as the interactive loop does.
void run_entry(Interpreter& interp, const std::string& source) {
    run_entry(interp, parse_program(tokenize(source)));
}

std::string fatal_message(Interpreter& interp, const std::string& source) {
    try {
        run_entry(interp, source);
    } catch (const FatalError& error) {
        return error.what();
    }
    return "";
}

TEST(AbandonedRun, LeavesTheInterpreterAtTopLevel) {
    Interpreter interp(standard_library());
    interp.step_budget = 1000;
    run_entry(interp, "x = 1 def spin(x) { while true { } }");
    EXPECT_EQ(fatal_message(interp, "spin(2)"), "step budget exhausted");
    // The call's scope is gone: the global shows through again.
    EXPECT_EQ(interp.env.call_depth(), 0u);
    EXPECT_EQ(interp.lookup_variable(intern("x")).as_integer(), 1);
}

// A run gets exactly its budget of steps, however large.
TEST(AbandonedRun, StepBudgetAllowsExactlyItsSteps) {
    for (const std::uint64_t budget : {1u, 1023u, 1024u, 1025u, 2500u}) {
        Interpreter interp(standard_library());
        interp.step_budget = budget;
        // One step per test of the condition: the body runs once for each step allowed.
        EXPECT_EQ(fatal_message(interp, "n = 0 while true { n = n + 1 }"), "step budget exhausted") << budget;
        EXPECT_EQ(interp.lookup_variable(intern("n")).as_integer(), static_cast<std::int64_t>(budget)) << budget;
    }
}

TEST(AbandonedRun, InterruptStopsALoopAndIsConsumed) {
    Interpreter interp(standard_library());
    interrupt_requested.store(true);
    EXPECT_EQ(fatal_message(interp, "def f() { while true { } } f()"), "interrupted");
    EXPECT_FALSE(interrupt_requested.load());
    EXPECT_EQ(interp.env.call_depth(), 0u);
}

TEST(AbandonedRun, RunawayRecursionStopsWithAMessage) {
    Interpreter interp(standard_library());
    EXPECT_EQ(fatal_message(interp, "def f(n) { return f(n + 1) } f(0)"), "maximum recursion depth exceeded");
    EXPECT_EQ(interp.env.call_depth(), 0u);
}

// An update in place that runs out of memory must leave the variable as it was: the
// interactive loop abandons the entry and goes on with the old value.
TEST(AbandonedRun, FailedUpdateInPlaceKeepsTheOldValue) {
    const std::vector<std::string> updates = {
        "s = s + t", "s += t", "s = concat(s, 1, t)", "a = push(a, t)",
        "b = a a = set(a, 0, t)",  // shared: the store must copy the array first
    };
    for (const std::string& update : updates) {
        Interpreter interp(standard_library());
        // A megabyte of text, doubled a few times; an array filled to a power of two, so
        // the next push must reallocate.
        run_entry(interp, "t = \"x\" i = 0 while i < 20 { t = t + t i += 1 } s = t + \"\" "
                          "a = [] for k in 0..1024 { a = push(a, k) }");
        // Sizes only: a copy held here would share the payloads and force a clone.
        const std::size_t s_size = interp.env.get(intern("s")).as_string().size();
        const std::size_t a_size = interp.env.get(intern("a")).as_array().size();
        set_memory_budget(memory_in_use() + 16 * 1024);  // below one more array block
        bool failed = false;
        try {
            run_entry(interp, update);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        set_memory_budget(0);
        EXPECT_TRUE(failed) << update;
        const Value& s_after = interp.env.get(intern("s"));
        const Value& a_after = interp.env.get(intern("a"));
        ASSERT_TRUE(s_after.is(ValueKind::String) && a_after.is(ValueKind::Array)) << update;
        EXPECT_EQ(s_after.as_string().size(), s_size) << update;
        EXPECT_EQ(a_after.as_array().size(), a_size) << update;
    }
}

}  // namespace
}  // namespace kovrel
