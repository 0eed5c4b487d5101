// The binding table: a read finds the innermost call's binding, else the global, and keeps
// finding it while the table's storage moves (the entries' buffer grows as calls nest, the
// per-name table grows as new names appear).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interpreter/environment.h"

namespace kovrel {
namespace {

// Out of line: GCC 12 otherwise follows a constant's bits into the release of the moved-from
// argument and warns, falsely, of a pointer out of bounds.
[[gnu::noinline]] Value number(std::int64_t n) { return Value::integer(n); }

std::int64_t read(const Environment& env, Symbol name) {
    const Value value = env.lookup(name);
    return value.is(ValueKind::Integer) ? value.as_integer() : -1;
}

TEST(Environment, ReadsFollowShadowingThroughNestedCalls) {
    Environment env;
    const Symbol x = 3;
    env.set(x, number(1));
    const std::uint32_t top = env.begin_call();
    EXPECT_EQ(read(env, x), 1);  // a call sees the global until it binds the name
    env.set(x, number(2));
    const std::uint32_t outer = env.begin_call();
    EXPECT_EQ(read(env, x), 2);  // and an inner call sees the outer call's binding
    env.set(x, number(3));
    EXPECT_EQ(read(env, x), 3);
    env.end_call(outer);
    EXPECT_EQ(read(env, x), 2);
    env.end_call(top);
    EXPECT_EQ(read(env, x), 1);
}

// Deep nesting moves every entry to a larger buffer several times. `a` is bound once, in the
// outermost call, and read at every depth below it; each level binds `b` for itself.
TEST(Environment, ReadsSurviveTheEntriesBufferGrowing) {
    Environment env;
    const Symbol a = 1;
    const Symbol b = 2;
    env.cover(b);  // parameters bound are a lowered body's, which the table covers
    env.set(a, number(-5));
    std::vector<std::uint32_t> outer;
    outer.push_back(env.begin_call());
    env.set(a, number(42));
    for (std::int64_t level = 0; level < 1000; ++level) {
        outer.push_back(env.begin_call());
        std::vector<Symbol> names = {b};
        Value values[] = {number(level)};
        env.bind_parameters(names, values);
        ASSERT_EQ(read(env, a), 42);
        ASSERT_EQ(read(env, b), level);
    }
    for (std::int64_t level = 999; level >= 0; --level) {
        ASSERT_EQ(read(env, b), level);
        env.end_call(outer.back());
        outer.pop_back();
        ASSERT_EQ(read(env, a), 42);
    }
    env.end_call(outer.back());
    EXPECT_EQ(read(env, a), -5);
    EXPECT_EQ(read(env, b), -1);  // never bound outside a call: Null
}

// A name first seen in the middle of a call (as in an interactive session) grows the per-name
// table; names bound before that still read their call's values, then their globals.
TEST(Environment, ReadsSurviveTheNameTableGrowing) {
    Environment env;
    const Symbol x = 0;
    env.set(x, number(10));
    const std::uint32_t outer = env.begin_call();
    env.set(x, number(20));
    env.set(5000, number(7));
    EXPECT_EQ(read(env, x), 20);
    EXPECT_EQ(read(env, 5000), 7);
    env.end_call(outer);
    EXPECT_EQ(read(env, x), 10);
    EXPECT_EQ(read(env, 5000), -1);
    env.declare_global(6000);
    env.set(6000, number(4));
    EXPECT_EQ(read(env, 6000), 4);
    EXPECT_EQ(read(env, x), 10);
}

// Parameters bound where the arguments lie: a write to one lands on its argument, locals the
// call makes grow the entries' buffer (moving the outer binding a parameter hides, and the
// name table, with a name never seen before), and unbinding finds the outer bindings again.
TEST(Environment, ParametersBoundInPlaceHideAndComeBack) {
    Environment env;
    const Symbol p = 1;
    const Symbol q = 2;
    env.cover(q);
    env.set(p, number(5));
    const std::uint32_t top = env.begin_call();
    env.set(p, number(100));  // the outer call's binding of p, hidden below
    const std::uint32_t outer = env.begin_call();
    const Symbol names[] = {p, q};
    Value arguments[] = {number(1), number(2)};
    std::uint32_t saved[2];
    ASSERT_TRUE(env.bind_in_place(names, arguments, saved, 2));
    EXPECT_EQ(read(env, p), 1);
    EXPECT_EQ(read(env, q), 2);
    env.set(p, number(11));
    EXPECT_EQ(arguments[0].as_integer(), 11);
    for (Symbol local = 10; local < 300; ++local) env.set(local, number(local));
    env.set(9000, number(9));
    EXPECT_EQ(read(env, p), 11);
    EXPECT_EQ(read(env, 299), 299);
    env.unbind_in_place(names, saved, 2);
    env.end_call(outer);
    EXPECT_EQ(read(env, p), 100);
    EXPECT_EQ(read(env, q), -1);
    EXPECT_EQ(read(env, 299), -1);
    EXPECT_EQ(read(env, 9000), -1);
    env.end_call(top);
    EXPECT_EQ(read(env, p), 5);
    // Binding q must write the global: none is bound, p included.
    env.declare_global(q);
    (void)env.begin_call();
    EXPECT_FALSE(env.bind_in_place(names, arguments, saved, 2));
    EXPECT_EQ(read(env, p), 5);
    EXPECT_EQ(read(env, q), -1);
}

TEST(Environment, EndingEveryCallBringsBackTheGlobals) {
    Environment env;
    const Symbol x = 4;
    env.set(x, number(1));
    (void)env.begin_call();
    env.set(x, number(2));
    (void)env.begin_call();
    env.set(x, number(3));
    env.end_all_calls();
    EXPECT_EQ(env.call_depth(), 0u);
    EXPECT_EQ(read(env, x), 1);
    env.set(x, number(8));  // top level again: the write goes to the global
    EXPECT_EQ(read(env, x), 8);
}

}  // namespace
}  // namespace kovrel
