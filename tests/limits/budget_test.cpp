// Running out of memory at any allocation: every script below is run again and again with a
// memory budget that grows from nothing to what the script needs. Each run must either
// finish or stop with an out-of-memory exception, never crash, leave no memory behind, and
// leave the interpreter usable for a next entry (as the interactive loop reuses it).
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "builtins/builtin_table.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/symbols.h"
#include "support/fatal.h"
#include "support/memory_budget.h"

namespace kovrel {
namespace {

struct BudgetCase {
    const char* name;
    const char* script;
};

// Shown in test names and failures by its name alone.
void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

// No output: a refused allocation may come before or after any print.
constexpr BudgetCase cases[] = {
    {"strings",
     "s = \"héllo\"\nt = s + \" wörld\"\nt += t\nu = upper(t) + lower(t)\n"
     "parts = split(concat(u, 1, 2.5, [1, \"x\"], {k: 2}), \"l\")\nv = slice(u, 1, 7)\n"
     "w = contains(u, \"LL\")\nwhile len(s) < 300 { s = s + s }\ns = concat(s, s, t)\n"},
    {"arrays",
     "a = []\nfor i in 0..40 { a = push(a, [i, i * 2]) }\nb = reverse(a)\nc = pop(b)\n"
     "d = a[3][1] + len(b)\nr = 0..100\nn = 0\nfor x in r { n += x }\nm = [a, b, [a]]\n"},
    {"dictionaries",
     "d = {a: 1, b: \"two\", c: [3], d: {e: 4}}\ne = d.d.e + d[\"a\"]\nk = []\n"
     "i = 0\nwhile i < 30 { d = {x: d, y: i, z: concat(\"k\", i)}\n i += 1 }\nf = typeof(d)\n"},
    {"functions",
     "def fact(n) { if n <= 1 { return 1 } return n * fact(n - 1) }\n"
     "def build(n) { a = [] for i in 0..n { a = push(a, fact(i)) } return a }\n"
     "global g\ndef setg(v) { g = v }\nsetg(build(12))\nx = len(g)\n"
     "def main() { y = build(5) setg(y) }\nmain()\n"},
    {"control",
     "n = 0\nwhile true { n += 1 if n > 50 { break } if n % 2 == 0 { continue } }\n"
     "match n { 51 => { m = \"yes\" } _ => { m = \"no\" } }\n"
     "try { q = [1, 2, 3] } catch e { q = e }\nfor c in [\"a\", \"b\"] { m = m + c }\n"},
    {"shapes",
     "c = color(1, 2, 3)\nr = rect(1, 2, 3, 4)\nk = circle(5, 6, 7)\n"
     "t = triangle(1, 2, 3, 4, 5, 6)\nall = [c, r, k, t]\ns = concat(all)\n"},
};

// What the interactive loop runs after an abandoned entry, to see that it still works.
constexpr std::string_view next_entry = "ok = 1 + 1";

bool names_main(const exec::Stmt& stmt) {
    return stmt.kind == StmtKind::FunctionDef && stmt.as<exec::FunctionDef>().name == intern("main");
}

// Tokenizes, parses and runs `script` on `interp`, all of it under the current budget.
// Returns whether it ran to the end.
bool run_under_budget(Interpreter& interp, std::string_view script) {
    try {
        const LoweredBlock program = interp.lower(parse_program(tokenize(script)));
        for (const exec::Stmt* stmt : program.statements)
            if (!names_main(*stmt)) interp.execute(*stmt);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const FatalError& error) {
        EXPECT_EQ(std::string(error.what()), "out of memory");
    }
    // What the interactive loop does after an abandoned entry.
    interp.env.end_all_calls();
    return false;
}

class MemoryBudget : public ::testing::TestWithParam<BudgetCase> {
protected:
    void TearDown() override { set_memory_budget(0); }
};

TEST_P(MemoryBudget, EveryRefusedAllocationStopsTheRunCleanly) {
    const std::string_view script = GetParam().script;
    {
        // Once without a limit: interned names and lazily built tables stay for the process,
        // and must not count as memory a budgeted run leaves behind.
        Interpreter warm_up(standard_library());
        ASSERT_TRUE(run_under_budget(warm_up, script));
        ASSERT_TRUE(run_under_budget(warm_up, next_entry));
    }
    const std::size_t baseline = memory_in_use();
    bool finished = false;
    int refused = 0;
    for (std::size_t extra = 0; !finished; extra += extra < 256 ? 8 : extra / 32) {
        ASSERT_LT(extra, std::size_t{64} << 20) << "never finished";
        {
            Interpreter interp(standard_library());
            set_memory_budget(memory_in_use() + extra);
            finished = run_under_budget(interp, script);
            set_memory_budget(0);
            if (!finished) {
                ++refused;
                // The interpreter takes a new entry after the abandoned one.
                ASSERT_TRUE(run_under_budget(interp, next_entry));
                EXPECT_EQ(interp.lookup_variable(intern("ok")).as_integer(), 2) << "budget " << extra;
            }
        }
        ASSERT_EQ(memory_in_use(), baseline) << "memory left behind with a budget of " << extra;
    }
    EXPECT_GT(refused, 10);
}

INSTANTIATE_TEST_SUITE_P(Scripts, MemoryBudget, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovrel

namespace kovrel {
namespace {

// The lexer guesses the token count from the text's size and reserves for it; the guess
// counts against the budget until the run ends. A script that is one long string makes three
// tokens, and must run with memory for a few copies of its text, however large the guess.
TEST(TokenReservation, LongLiteralRunsWithinAFewCopiesOfItsSize) {
    const std::string text = "s = \"" + std::string(std::size_t{8} << 20, 'a') + "\"\nn = len(s)\n";
    const std::size_t baseline = memory_in_use();
    set_memory_budget(baseline + 15 * text.size());
    Interpreter interp(standard_library());
    try {
        run_entry(interp, parse_program(tokenize(text)));
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "out of memory with " << memory_in_use() - baseline << " bytes in use";
    }
    set_memory_budget(0);
    EXPECT_EQ(interp.lookup_variable(intern("n")).as_integer(), 8 << 20);
}

}  // namespace
}  // namespace kovrel
