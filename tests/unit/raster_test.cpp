// Pixel sets produced by the circle and triangle rasterisers, recorded without SDL.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/raster.h"

namespace kovrel {
namespace {

using Pixel = std::pair<std::int32_t, std::int32_t>;  // x, y

// Records every call. Rows stay spans (a clamped row is two billion pixels wide); the
// pixel set is only expanded for small shapes.
class RecordingSink final : public PixelSink {
public:
    struct Span {
        std::int32_t y, x1, x2;
        bool operator==(const Span&) const = default;
        auto operator<=>(const Span&) const = default;
    };

    void point(std::int32_t x, std::int32_t y) override {
        ++points;
        dots.insert({x, y});
    }
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        EXPECT_EQ(y1, y2) << "fills draw horizontal lines only";
        EXPECT_LE(x1, x2) << "lines run left to right";
        spans.push_back({y1, x1, x2});
    }

    bool covers(int x, int y) const {
        if (dots.count({x, y})) return true;
        for (const Span& s : spans) {
            if (s.y == y && s.x1 <= x && x <= s.x2) return true;
        }
        return false;
    }
    std::set<Pixel> pixels() const {
        std::set<Pixel> out = dots;
        for (const Span& s : spans) {
            for (std::int32_t x = s.x1; x <= s.x2; ++x) out.insert({x, s.y});
        }
        return out;
    }
    // The pixels in [x0, x1] x [y0, y1] as text, '#' set and '.' not, one string per row.
    std::vector<std::string> art(int x0, int y0, int x1, int y1) const {
        std::vector<std::string> out;
        for (int y = y0; y <= y1; ++y) {
            std::string row;
            for (int x = x0; x <= x1; ++x) row += covers(x, y) ? '#' : '.';
            out.push_back(row);
        }
        return out;
    }
    // Leftmost and rightmost pixel of a row, or {1, 0} when the row is empty.
    std::pair<int, int> row_extent(int y) const {
        int lo = INT_MAX, hi = INT_MIN;
        for (const auto& [px, py] : pixels()) {
            if (py != y) continue;
            lo = std::min(lo, px);
            hi = std::max(hi, px);
        }
        return lo > hi ? std::pair{1, 0} : std::pair{lo, hi};
    }
    int lines() const { return static_cast<int>(spans.size()); }

    std::set<Pixel> dots;
    std::vector<Span> spans;
    int points = 0;
};

TEST(ClampCoordinate, LimitsToThirtyBitRange) {
    struct Case { std::int64_t in; std::int32_t out; };
    for (const Case c : {Case{0, 0}, Case{-5, -5}, Case{1073741823, 1073741823},
                         Case{1073741824, 1073741823}, Case{INT32_MAX, 1073741823},
                         Case{-1073741824, -1073741824}, Case{-1073741825, -1073741824},
                         Case{INT32_MIN, -1073741824}}) {
        EXPECT_EQ(clamp_coordinate(c.in), c.out) << c.in;
    }
}

TEST(ClampCoordinate, RectangleExtentsBecomeOneToThirtyBits) {
    struct Case { std::uint32_t in; std::int32_t out; };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{30, 30}, Case{1073741822, 1073741822},
                         Case{1073741823, 1073741823}, Case{4294967291u, 1073741823}}) {
        EXPECT_EQ(clamp_extent(c.in), c.out) << c.in;
    }
    const ClampedRect r = clamp_rect(INT32_MIN, 7, 0, 4294967295u);
    EXPECT_EQ(r.x, -1073741824);
    EXPECT_EQ(r.y, 7);
    EXPECT_EQ(r.w, 1);
    EXPECT_EQ(r.h, 1073741823);
}

TEST(CircleOutline, RadiusZeroPlotsOnlyTheCentreEightTimes) {
    RecordingSink sink;
    draw_outline_circle(sink, 5, 5, 0);
    EXPECT_EQ(sink.pixels(), (std::set<Pixel>{{5, 5}}));
    EXPECT_EQ(sink.points, 8);
}

TEST(CircleOutline, SmallRadiiGiveExactPixels) {
    struct Case { std::uint32_t radius; std::vector<std::string> picture; };
    const Case cases[] = {
        {1, {".....",
             "..#..",
             ".#.#.",
             "..#..",
             "....."}},
        {3, {".........",
             "....#....",
             "...#.#...",
             "..#...#..",
             ".#.....#.",
             "..#...#..",
             "...#.#...",
             "....#....",
             "........."}},
        {5, {".............",
             ".....###.....",
             "....#...#....",
             "...#.....#...",
             "..#.......#..",
             ".#.........#.",
             ".#.........#.",
             ".#.........#.",
             "..#.......#..",
             "...#.....#...",
             "....#...#....",
             ".....###.....",
             "............."}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        draw_outline_circle(sink, 10, 20, c.radius);
        const int r = static_cast<int>(c.radius) + 1;
        EXPECT_EQ(sink.art(10 - r, 20 - r, 10 + r, 20 + r), c.picture) << "radius " << c.radius;
        EXPECT_EQ(sink.lines(), 0);
        EXPECT_EQ(sink.points % 8, 0);
    }
}

TEST(CircleFill, CoversTheOutlineAndEverythingInside) {
    RecordingSink outline, solid;
    draw_outline_circle(outline, 0, 0, 5);
    fill_circle(solid, 0, 0, 5);
    EXPECT_EQ(solid.points, 0);
    EXPECT_EQ(solid.lines() * 2, outline.points) << "four lines per step against eight points";
    EXPECT_EQ(solid.art(-6, -6, 6, 6), (std::vector<std::string>{
                                           ".............",
                                           ".....###.....",
                                           "....#####....",
                                           "...#######...",
                                           "..#########..",
                                           ".###########.",
                                           ".###########.",
                                           ".###########.",
                                           "..#########..",
                                           "...#######...",
                                           "....#####....",
                                           ".....###.....",
                                           "............."}));
}

TEST(Circle, RadiusOfTwoToTheThirtyFirstOrMoreDrawsNothing) {
    for (std::uint32_t radius : {0x80000000u, 4294967291u, 0xFFFFFFFFu}) {
        RecordingSink outline, solid;
        draw_outline_circle(outline, 0, 0, radius);
        fill_circle(solid, 0, 0, radius);
        EXPECT_EQ(outline.points + solid.lines(), 0) << radius;
    }
}

TEST(Circle, PointsWrapInThirtyTwoBitsThenClamp) {
    RecordingSink sink;
    draw_outline_circle(sink, INT32_MAX, 0, 1);
    // INT32_MAX + 1 wraps to INT32_MIN, which clamps to the lowest coordinate.
    EXPECT_EQ(sink.pixels(), (std::set<Pixel>{{1073741823, 1},
                                            {1073741823, -1},
                                            {-1073741824, 0},
                                            {1073741823, 0}}));
}

TEST(TriangleOutline, CoincidentCornersColourOnePixel) {
    RecordingSink sink;
    draw_outline_triangle(sink, 4, 7, 4, 7, 4, 7);
    EXPECT_EQ(sink.pixels(), (std::set<Pixel>{{4, 7}}));
    EXPECT_EQ(sink.points, 3);
}

TEST(TriangleOutline, BresenhamEdgesIncludeBothEnds) {
    RecordingSink sink;
    draw_outline_triangle(sink, 0, 0, 6, 2, 2, 5);
    EXPECT_EQ(sink.art(0, 0, 6, 5), (std::vector<std::string>{
                                        "##.....",
                                        "#.###..",
                                        ".#...##",
                                        ".#..##.",
                                        "..##...",
                                        "..#...."}));
    // Each corner is plotted by both edges that meet there.
    EXPECT_EQ(sink.points, 7 + 5 + 6);
}

TEST(TriangleFill, RowsOfTheFlatTopTriangle) {
    RecordingSink sink;
    fill_triangle(sink, 0, 0, 20, 0, 10, 10);
    EXPECT_EQ(sink.lines(), 11);
    EXPECT_EQ(sink.row_extent(-1), (std::pair{1, 0}));
    EXPECT_EQ(sink.row_extent(0), (std::pair{0, 20}));
    EXPECT_EQ(sink.row_extent(5), (std::pair{5, 15}));
    EXPECT_EQ(sink.row_extent(10), (std::pair{10, 10}));
    EXPECT_EQ(sink.row_extent(11), (std::pair{1, 0}));
}

TEST(TriangleFill, AllCornersOnOneRowDrawNothing) {
    RecordingSink sink;
    fill_triangle(sink, 0, 5, 10, 5, 20, 5);
    EXPECT_EQ(sink.lines(), 0);
}

TEST(TriangleFill, GeneralTriangleCoversEveryRowBetweenItsEdges) {
    RecordingSink sink;
    fill_triangle(sink, 10, 0, 0, 10, 20, 20);
    EXPECT_EQ(sink.lines(), 21);
    for (int y = 0; y <= 20; ++y) EXPECT_NE(sink.row_extent(y), (std::pair{1, 0})) << y;
    EXPECT_EQ(sink.row_extent(-1), (std::pair{1, 0}));
    EXPECT_EQ(sink.row_extent(21), (std::pair{1, 0}));
    EXPECT_EQ(sink.row_extent(10), (std::pair{0, 15}));
}

TEST(TriangleFill, CornerOrderDoesNotChangeThePixels) {
    const std::int32_t c[3][2] = {{3, -4}, {-7, 9}, {12, 2}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    RecordingSink first;
    fill_triangle(first, c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1]);
    for (const auto& o : orders) {
        RecordingSink sink;
        fill_triangle(sink, c[o[0]][0], c[o[0]][1], c[o[1]][0], c[o[1]][1], c[o[2]][0], c[o[2]][1]);
        EXPECT_EQ(sink.pixels(), first.pixels()) << o[0] << o[1] << o[2];
    }
}

TEST(TriangleFill, RowEndsTruncateTowardZeroAndRoundUp) {
    // The left edge crosses row 1 at -2.5 (truncated to -2), the right one at 2.5 (up to 3).
    RecordingSink sink;
    fill_triangle(sink, 0, 0, -5, 2, 5, 2);
    EXPECT_EQ(sink.spans, (std::vector<RecordingSink::Span>{{0, 0, 0}, {1, -2, 3}, {2, -5, 5}}));
}

TEST(TriangleFill, FarCornersSaturateAndClamp) {
    RecordingSink sink;
    fill_triangle(sink, INT32_MIN, 0, INT32_MAX, 0, 0, 1);
    EXPECT_EQ(sink.spans,
              (std::vector<RecordingSink::Span>{{0, -1073741824, 1073741823}, {1, 0, 0}}));
}

}  // namespace
}  // namespace kovrel
