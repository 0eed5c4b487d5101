// Values: display text, type names, truth, copy-on-write isolation and freeing deep data.
#include <gtest/gtest.h>

#include <charconv>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/dict.h"
#include "interpreter/value.h"
#include "interpreter/value_display.h"
#include "interpreter/exec_tree.h"

namespace kovrel {
namespace {

// The text comes from a C string, so it ends at the first NUL.
Value str(const char* text) { return Value::string(text); }

// A braced list at the call is copied into items, and only the vector itself is then moved. Values
// with a payload therefore share it with the list for a moment, and the array is left as sole
// owner once the calling expression ends.
Value array_of(std::vector<Value> items) { return Value::array(std::move(items)); }

// Entries of an initializer list are const, so each value is copied into the dict, not moved. A
// repeated key would replace the earlier entry.
Value dict_of(std::initializer_list<std::pair<const char*, Value>> entries) {
    Value d = Value::dict();
    for (const auto& [key, value] : entries) d.dict_mut().set(Value::string(key), value);
    return d;
}

Value empty_function() { return Value::function(new FunctionBody({})); }

// One row of the display table; `what` goes only into the failure message, to tell which row
// broke.
struct DisplayCase {
    const char* what;
    Value value;
    std::string expected;
};

// The rows sit at the edges of each representation: both ends of the 64-bit integers, 0xFFFFFFFF
// for unsigned sizes, which must not come out as -1, and the smallest 32-bit coordinate.
TEST(ValueDisplay, EveryKind) {
    const DisplayCase cases[] = {
        {"integer", Value::integer(-42), "-42"},
        {"smallest integer", Value::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {"largest integer", Value::integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        {"float", Value::floating(2.5), "2.5"},
        {"string is unquoted", str("a \"b\""), "a \"b\""},
        {"true", Value::boolean(true), "true"},
        {"false", Value::boolean(false), "false"},
        {"empty array", array_of({}), "[]"},
        {"empty dict", Value::dict(), "{}"},
        {"function", empty_function(), "<function>"},
        {"rect, width and height unsigned", Value::rect(-10, 20, 0xFFFFFFFFu, 40), "Rect(-10, 20, 4294967295, 40)"},
        {"color", Value::color(255, 0, 128), "Color(255, 0, 128)"},
        {"circle", Value::circle(-3, 4, 0xFFFFFFFFu), "Circle(-3, 4, 4294967295)"},
        {"triangle", Value::triangle(1, -2, 3, -4, 5, std::numeric_limits<std::int32_t>::min()),
         "Triangle(1, -2, 3, -4, 5, -2147483648)"},
        {"null", Value::null(), "null"},
        {"error", Value::error("boom"), "Error: boom"},
    };
    for (const DisplayCase& c : cases) EXPECT_EQ(display_string(c.value), c.expected) << c.what;
}

// Floats are written without an exponent, using the fewest digits that read back as the same
// double. So 0.1 + 0.2 needs all of 0.30000000000000004, while 1.25e22 is the digits 125 followed
// by 20 zeros. The largest double has 17 significant digits and 292 zeros, 309 in all. Negative
// zero and negative infinity keep their sign, but NaN loses it.
TEST(ValueDisplay, FloatsArePositionalShortestRoundTrip) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::string expected;
    } cases[] = {
        {3.0, "3"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {100.0, "100"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e16, "1" + std::string(16, '0')},
        {1e21, "1" + std::string(21, '0')},
        {1e300, "1" + std::string(300, '0')},
        {1.25e22, "125" + std::string(20, '0')},
        {1e-7, "0.0000001"},
        {-1.5e-10, "-0.00000000015"},
        {0.5, "0.5"},
        {123.456, "123.456"},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0')},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "NaN"},
        {-std::nan(""), "NaN"},
    };
    // Each value goes through append_float directly and through a Value, so the two paths cannot
    // drift apart.
    for (const auto& c : cases) {
        std::string out;
        append_float(out, c.value);
        EXPECT_EQ(out, c.expected) << "for " << c.value;
        EXPECT_EQ(display_string(Value::floating(c.value)), c.expected);
    }
}

// Strings stay unquoted inside containers too, so the text is meant for reading and cannot be
// parsed back without loss: the string true and the boolean look alike.
TEST(ValueDisplay, NestedContainers) {
    EXPECT_EQ(display_string(array_of({Value::integer(1), Value::floating(2.5), str("x"), Value::boolean(true),
                                       Value::null()})),
              "[1, 2.5, x, true, null]");
    EXPECT_EQ(display_string(array_of({Value::integer(1), array_of({Value::integer(2), Value::integer(3)}),
                                       str("ab")})),
              "[1, [2, 3], ab]");
    EXPECT_EQ(display_string(array_of({array_of({}), Value::dict()})), "[[], {}]");
    EXPECT_EQ(display_string(dict_of({{"k", array_of({Value::dict(), str("s")})}})), "{k: [{}, s]}");
    EXPECT_EQ(display_string(array_of({dict_of({{"a", dict_of({{"b", Value::integer(1)}})}}), Value::integer(2)})),
              "[{a: {b: 1}}, 2]");

    const std::string two = display_string(dict_of({{"a", Value::integer(1)}, {"b", Value::integer(2)}}));
    // Iteration order of a dict need not be insertion order, so both arrangements pass.
    EXPECT_TRUE(two == "{a: 1, b: 2}" || two == "{b: 2, a: 1}") << two;
}

// The expected text is built from for_each itself, which ties the display to that order without
// fixing what the order is. Forty entries give the dict room to grow past a handful.
TEST(ValueDisplay, DictShowsEntriesInIterationOrder) {
    Value d = Value::dict();
    for (int i = 0; i < 40; ++i) d.dict_mut().set(Value::string("k" + std::to_string(i)), Value::integer(i));
    std::string expected = "{";
    d.as_dict().for_each([&](const Value& key, const Value& value) {
        // A size above 1 means an entry already follows the opening brace, so the separator is
        // left out before the first entry only.
        if (expected.size() > 1) expected += ", ";
        expected += std::string(key.as_string()) + ": " + display_string(value);
    });
    expected += "}";
    EXPECT_EQ(display_string(d), expected);
}

// The text is added after what the caller already has, so one buffer can collect several values.
TEST(ValueDisplay, AppendsToExistingText) {
    std::string out = "x=";
    append_display_string(out, array_of({Value::integer(7)}));
    EXPECT_EQ(out, "x=[7]");
}

// Integers are called "number" while floats have a name of their own. Functions, shapes, colors
// and errors share "unknown", so this name cannot tell those kinds apart.
TEST(ValueTypeName, ByKind) {
    const struct {
        Value value;
        std::string_view expected;
    } cases[] = {
        {Value::integer(1), "number"},  {Value::floating(1), "float"},  {str(""), "string"},
        {Value::boolean(false), "boolean"}, {array_of({}), "array"}, {Value::dict(), "dict"},
        {Value::null(), "null"},         {empty_function(), "unknown"}, {Value::rect(0, 0, 0, 0), "unknown"},
        {Value::color(0, 0, 0), "unknown"}, {Value::circle(0, 0, 0), "unknown"},
        {Value::triangle(0, 0, 0, 0, 0, 0), "unknown"}, {Value::error("e"), "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(type_name(c.value.kind()), c.expected) << display_string(c.value);
}

// The false values are zero of either number kind, false, null and any error. Emptiness does not
// count: an empty string, array or dict is true, and so is a shape with all fields zero. NaN is
// true, and 1e-300 shows that small floats are not rounded to zero.
TEST(ValueTruth, ByKindAndValue) {
    const struct {
        Value value;
        bool expected;
    } cases[] = {
        {Value::integer(0), false},       {Value::integer(-1), true},
        {Value::floating(0.0), false},    {Value::floating(-0.0), false},
        {Value::floating(std::nan("")), true}, {Value::floating(1e-300), true},
        {Value::boolean(false), false},   {Value::boolean(true), true},
        {Value::null(), false},           {Value::error("e"), false},
        {str(""), true},                  {array_of({}), true},
        {Value::dict(), true},            {empty_function(), true},
        {Value::rect(0, 0, 0, 0), true},  {Value::color(0, 0, 0), true},
        {Value::circle(0, 0, 0), true},   {Value::triangle(0, 0, 0, 0, 0, 0), true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_truthy(c.value), c.expected) << display_string(c.value);
}

TEST(ValueCopy, InlineRecordsKeepTheirFields) {
    Value circle = Value::circle(-7, 8, 9);
    Value copy = circle;
    EXPECT_EQ(copy.as_circle().x, -7);
    EXPECT_EQ(copy.as_circle().y, 8);
    EXPECT_EQ(copy.as_circle().radius, 9u);
    Value color = Value::color(1, 2, 3);
    // Assigning over a circle must replace the kind along with the fields, or the old record would
    // be read as a color.
    copy = color;
    EXPECT_EQ(display_string(copy), "Color(1, 2, 3)");
    Value moved = std::move(copy);
    EXPECT_TRUE(copy.is_null());  // NOLINT(bugprone-use-after-move): a moved-from Value is Null
    EXPECT_EQ(display_string(moved), "Color(1, 2, 3)");
}

// A change through one copy must never show through another, at any depth.
TEST(ValueCopy, ChangesNeverShowThroughOtherCopies) {
    Value a = array_of({Value::integer(1), Value::integer(2)});
    Value b = a;
    b.array_mut().push_back(Value::integer(3));
    EXPECT_EQ(display_string(a), "[1, 2]");
    EXPECT_EQ(display_string(b), "[1, 2, 3]");

    Value outer = array_of({array_of({Value::integer(1)}), str("s")});
    Value outer_copy = outer;
    // Each level needs its own mutable access. The first array_mut gives outer_copy its own outer
    // array, whose elements still share their payloads with outer; the second separates the inner
    // array before the push.
    outer_copy.array_mut()[0].array_mut().push_back(Value::integer(2));
    outer_copy.array_mut()[1].append_to_string("!");
    EXPECT_EQ(display_string(outer), "[[1], s]");
    EXPECT_EQ(display_string(outer_copy), "[[1, 2], s!]");

    // An element taken out of an array and changed leaves the array alone.
    Value element = outer.as_array()[0];
    // element and outer hold the same inner payload here, so array_mut has to separate them before
    // the clear.
    element.array_mut().clear();
    EXPECT_EQ(display_string(outer), "[[1], s]");

    Value s = str("ab");
    Value t = s;
    t.append_to_string("cd");
    EXPECT_EQ(s.as_string(), "ab");
    EXPECT_EQ(t.as_string(), "abcd");

    // Errors accept appended text as strings do and stay errors. The "Error: " prefix belongs to
    // the display and is not stored, so "m" plus "n" shows it once.
    Value e = Value::error("m");
    Value f = e;
    f.append_to_string("n");
    EXPECT_EQ(display_string(e), "Error: m");
    EXPECT_EQ(display_string(f), "Error: mn");
    EXPECT_TRUE(f.is(ValueKind::Error));

    Value d = dict_of({{"k", array_of({Value::integer(1)})}});
    Value d2 = d;
    d2.dict_mut().set(str("new"), Value::integer(5));
    // The set above gave d2 its own table, but the array under "k" is still shared with d.
    // find_mut only reaches the entry; array_mut on it makes the separate copy.
    d2.dict_mut().find_mut("k")->array_mut().push_back(Value::integer(2));
    EXPECT_EQ(display_string(d), "{k: [1]}");
    EXPECT_EQ(d2.as_dict().size(), 2u);
    EXPECT_EQ(display_string(*d2.as_dict().find("k")), "[1, 2]");
}

// A String's characters sit in its payload block: appending must grow the block without
// losing text, even when what is appended is the string's own text, shared or not.
TEST(StringPayload, AppendGrowsAndMayReadItsOwnText) {
    Value s = str("ab");
    std::string expected = "ab";
    for (int i = 0; i < 12; ++i) {  // 2 -> 8192 bytes: in place and through new blocks
        // The argument views the very block being grown, so its bytes must be copied before that
        // block is released.
        s.append_to_string(s.as_string());
        expected += expected;
    }
    EXPECT_EQ(s.as_string(), expected);
    // Moving to new blocks must leave s as the only owner, with no stray count behind.
    EXPECT_EQ(s.payload_refs(), 1u);

    Value shared = str("xyz");
    Value other = shared;
    other.append_to_string(shared.as_string());  // clones: `shared` keeps its text
    EXPECT_EQ(shared.as_string(), "xyz");
    EXPECT_EQ(other.as_string(), "xyzxyz");

    other.truncate_string(2);
    EXPECT_EQ(other.as_string(), "xy");
    other.truncate_string(5);  // never lengthens
    EXPECT_EQ(other.as_string(), "xy");

    Value empty = str("");
    empty.append_to_string("");
    EXPECT_EQ(empty.as_string(), "");
    empty.append_to_string(std::string(300, 'q'));  // past the small blocks
    EXPECT_EQ(empty.as_string(), std::string(300, 'q'));

    Value room = Value::string("a", 100);
    // The string has a single owner and 1 + 99 bytes fill the 100 exactly, so an equal address
    // proves the append stayed in place at the limit.
    const char* before = room.as_string().data();
    room.append_to_string(std::string(99, 'b'));  // fits the room asked for: no new block
    EXPECT_EQ(room.as_string().data(), before);
    EXPECT_EQ(room.as_string(), "a" + std::string(99, 'b'));
}

TEST(ValueCopy, UnsharedPayloadIsChangedInPlace) {
    Value a = array_of({Value::integer(1)});
    // This is the address of the vector object, not of its elements: push_back may move the
    // elements, but a cloned payload would hold another vector.
    const std::vector<Value>* before = &a.as_array();
    a.array_mut().push_back(Value::integer(2));
    EXPECT_EQ(&a.as_array(), before);
    EXPECT_EQ(a.payload_refs(), 1u);
}

TEST(ValueCopy, DictCloneIteratesLikeItsSource) {
    Value d = Value::dict();
    // The keys are 0, 7, 14 up to 203, so "0" below already exists with the value 0, and setting
    // it in the copy must not move any entry.
    for (int i = 0; i < 30; ++i) d.dict_mut().set(Value::string(std::to_string(i * 7)), Value::integer(i));
    Value copy = d;
    copy.dict_mut().set(str("0"), Value::integer(-1));  // forces a clone, replacing one entry
    std::string source_order, copy_order;
    d.as_dict().for_each([&](const Value& k, const Value&) { source_order += std::string(k.as_string()) + ","; });
    copy.as_dict().for_each([&](const Value& k, const Value&) { copy_order += std::string(k.as_string()) + ","; });
    EXPECT_EQ(source_order, copy_order);
    EXPECT_EQ(d.as_dict().find("0")->as_integer(), 0);
    EXPECT_EQ(copy.as_dict().find("0")->as_integer(), -1);
}

// Freeing and showing data nested a million levels deep must not exhaust the host stack.
TEST(ValueDeepNesting, ArraysFreeAndDisplayWithoutRecursion) {
    // The innermost empty array plus one per round makes depth + 1 arrays, each showing two
    // brackets: 2,000,002 characters.
    constexpr int depth = 1'000'000;
    Value v = array_of({});
    for (int i = 0; i < depth; ++i) v = array_of({std::move(v)});
    const std::string text = display_string(v);
    EXPECT_EQ(text.size(), 2u * (depth + 1));
    EXPECT_EQ(text.substr(0, 3), "[[[");
    v = Value::null();  // frees the whole chain
}

TEST(ValueDeepNesting, DictsAndMixedContainersFree) {
    constexpr int depth = 1'000'000;
    Value v = str("leaf");
    for (int i = 0; i < depth; ++i) {
        // Even rounds wrap in a dict and odd rounds in an array with the nested value at index 1.
        // The last round, 999,999, is odd, so the outermost level is an array.
        if (i % 2 == 0) {
            Value d = Value::dict();
            d.dict_mut().set(str("next"), std::move(v));
            v = std::move(d);
        } else {
            v = array_of({Value::integer(i), std::move(v)});
        }
    }
    // A second owner of an inner level keeps that level alive after the outer ones go.
    Value inner = v;
    // Ten steps inward end at the array made in round 999,989. v still holds the whole chain, so
    // no level is freed while it is being read.
    for (int i = 0; i < 10; ++i)
        inner = inner.is(ValueKind::Dict) ? *inner.as_dict().find("next") : inner.as_array()[1];
    v = Value::null();
    // Before v was cleared, the enclosing level and inner both owned this payload. A count of 1
    // shows that the ten outer levels let go of it; the rest of the chain is freed when inner goes
    // out of scope.
    EXPECT_EQ(inner.payload_refs(), 1u);
    EXPECT_TRUE(inner.is(ValueKind::Dict) || inner.is(ValueKind::Array));
}

// Every digit count and both signs, each power of ten and its neighbours, against the
// standard library's conversion.
TEST(ValueDisplay, IntegerTextAtEveryLength) {
    std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min() + 1};
    // The bound keeps 10 * power within 64 bits. The last round has power 10^17, where 10 * power
    // - 1 is the largest 18-digit number; the 19-digit lengths come from the extremes listed
    // above.
    for (std::int64_t power = 1; power <= std::numeric_limits<std::int64_t>::max() / 10; power *= 10)
        for (std::int64_t near : {power - 1, power, power + 1, 10 * power - 1})
            for (std::int64_t sign : {1, -1}) values.push_back(sign * near);
    for (std::int64_t value : values) {
        char expected[24];
        // to_chars writes no terminating NUL, so the length must come from the end pointer. The
        // longest text, the smallest integer, takes 20 of the 24 characters.
        const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        IntegerDigits room;
        EXPECT_EQ(integer_text(value, room), std::string_view(expected, static_cast<std::size_t>(end - expected)));
    }
}

}  // namespace
}  // namespace kovrel
