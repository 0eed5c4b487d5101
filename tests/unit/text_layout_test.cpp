// Which parts of a text reach the window, and how bytes that are not text are shown.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "drawing/text_layout.h"

namespace kovrel {
namespace {

// Columns 10 pixels wide, lines 20 apart and 18 high, in a 100 by 60 window.
constexpr TextMetrics metrics{10, 20, 18};
constexpr int width = 100;
constexpr int height = 60;

const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD

std::vector<TextPiece> layout(std::string_view text, std::int64_t x = 0, std::int64_t y = 0) {
    return layout_visible_text(text, x, y, metrics, width, height);
}

TEST(TextLayout, CharactersAreCleanedUp) {
    struct Case { const char* name; std::string text; std::string shown; };
    const Case cases[] = {
        {"plain", "Hi there", "Hi there"},
        {"UTF-8 kept", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"stray continuation byte", "a\x80" "b", "a" + replacement + "b"},
        {"lead byte cut short at the end", "ab\xE2\x82", "ab" + replacement + replacement},
        {"overlong encoding", "\xC0\xAF", replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"NUL and other controls", std::string("a\0b\x1b", 4), "a" + replacement + "b" + replacement},
        {"tab to the next multiple of four", "a\tbc\td\t", "a   bc  d   "},
    };
    for (const Case& c : cases) {
        const auto pieces = layout(c.text);
        ASSERT_EQ(pieces.size(), 1u) << c.name;
        EXPECT_EQ(pieces[0].utf8, c.shown) << c.name;
        EXPECT_EQ(pieces[0].x, 0) << c.name;
    }
}

TEST(TextLayout, LinesAreOneLineSkipApartAndEmptyOnesVanish) {
    const auto pieces = layout("one\n\nthree", 5, 1);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].utf8, "one");
    EXPECT_EQ(pieces[0].y, 1);
    EXPECT_EQ(pieces[1].utf8, "three");
    EXPECT_EQ(pieces[1].y, 41);
    EXPECT_EQ(pieces[1].x, 5);
}

TEST(TextLayout, OnlyWhatMeetsTheWindowIsKept) {
    // 0123456789 repeated: the window shows columns 0-9 from x = 0, one more is kept for
    // overhang.
    std::string digits;
    for (int i = 0; i < 5; ++i) digits += "0123456789";
    auto pieces = layout(digits);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].utf8, "012345678901");

    // Starting 35 pixels left of the window: columns from 2 on (one before the first shown).
    pieces = layout(digits, -35);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].x, -35 + 2 * 10);
    EXPECT_EQ(pieces[0].utf8.substr(0, 3), "234");

    // Lines above and below the window are dropped; a line partly inside is kept.
    pieces = layout("a\nb\nc\nd\ne\nf", 0, -30);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces.front().utf8, "b");  // top -10, reaching 8
    EXPECT_EQ(pieces.back().utf8, "e");   // top 50
    EXPECT_TRUE(layout("x", width + 50, 0).empty());
    EXPECT_TRUE(layout("x", 0, height).empty());
    EXPECT_TRUE(layout("x", 0, -18).empty());
}

TEST(TextLayout, HugeTextsAndCoordinatesStayBounded) {
    const std::string long_line(10'000'000, 'w');
    auto pieces = layout(long_line);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_LE(pieces[0].utf8.size(), 12u);

    std::string many_lines;
    for (int i = 0; i < 1'000'000; ++i) many_lines += "line\n";
    EXPECT_LE(layout(many_lines).size(), 3u);

    for (std::int64_t x : {INT64_MIN, INT64_MAX}) {
        for (std::int64_t y : {INT64_MIN, INT64_MAX}) {
            EXPECT_TRUE(layout(long_line, x, y).empty()) << x << ", " << y;
        }
    }
    // Far left on a long line: the piece starts at most two columns left of the window.
    pieces = layout(long_line, -99'999'995, 0);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_GE(pieces[0].x, -20);
    EXPECT_LE(pieces[0].utf8.size(), 12u);
}

}  // namespace
}  // namespace kovrel
