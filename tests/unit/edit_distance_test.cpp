// Edit distance as "did you mean" uses it: exact below the limit, limit + 1 beyond it.
#include <gtest/gtest.h>

#include <string>

#include "support/edit_distance.h"

namespace kovrel {
namespace {

TEST(EditDistance, CountsSingleByteEditsUpToTheLimit) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t limit;
        std::size_t expected;
    };
    const Case cases[] = {
        {"print", "print", 2, 0},
        {"prnt", "print", 2, 1},        // one insertion
        {"pirnt", "print", 2, 2},       // a swap is two edits
        {"totl", "total", 1, 1},
        {"", "abc", 5, 3},
        {"abc", "", 5, 3},
        {"kitten", "sitting", 3, 3},
        {"kitten", "sitting", 2, 3},    // beyond the limit: limit + 1
        {"a", "abcdefgh", 2, 3},        // lengths alone exceed the limit
        {"window_heigth", "window_height", 4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit_distance(c.a, c.b, c.limit), c.expected) << c.a << " / " << c.b << " limit " << c.limit;
}

TEST(EditDistance, LongTextsStayCheapWhenFarApart) {
    const std::string a(100000, 'a');
    const std::string b(100000, 'b');
    EXPECT_EQ(edit_distance(a, b, 3), 4u);  // gives up after the first rows
}

}  // namespace
}  // namespace kovrel
