// Pixel sets produced by the circle and triangle rasterisers, recorded without SDL.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "full_walk_raster.h"
#include "drawing/raster.h"

namespace kovrel {
namespace {

using Pixel = std::pair<std::int32_t, std::int32_t>;  // x, y

// A frame large enough that the small shapes below are seen whole.
constexpr Frame wide = Frame::of_size(4096, 4096);

// Records every call; rectangles are kept as they come and expanded on demand.
class RecordingSink final : public PixelSink {
public:
    // Both ends are inclusive, so a one-pixel row has x1 == x2. Field order matters: the defaulted
    // ordering compares y first, then x1, then x2.
    struct Span {
        std::int32_t y, x1, x2;
        bool operator==(const Span&) const = default;
        auto operator<=>(const Span&) const = default;
    };

    // The counter goes up on every call while the set keeps one copy of each pixel, so tests can
    // tell how often pixels were plotted from how many were coloured.
    void point(std::int32_t x, std::int32_t y) override {
        ++points;
        dots.insert({x, y});
    }
    // Cuts the rectangle into one span per row and turns the width into an inclusive right end: x
    // = 10, w = 3 gives 10 to 12. The size checks do not stop the recording. Spans stay in call
    // order with duplicates kept, which the tests that compare whole span lists depend on.
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        EXPECT_GE(w, 1);
        EXPECT_GE(h, 1);
        ++fills;
        for (std::int32_t row = y; row < y + h; ++row) spans.push_back({row, x, x + w - 1});
    }

    // Compares against the span ends instead of expanding them, so a wide row costs one test
    // rather than a set entry for each pixel.
    bool covers(int x, int y) const {
        if (dots.count({x, y})) return true;
        for (const Span& s : spans) {
            if (s.y == y && s.x1 <= x && x <= s.x2) return true;
        }
        return false;
    }
    // Overlapping dots and spans merge here, so two drawings compare equal when they colour the
    // same pixels, whatever calls produced them.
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
        // The starting values are crossed on purpose: if no pixel lies on the row, lo stays above
        // hi and the return turns that into {1, 0}, which no occupied row can give. Only the
        // extremes are reported, so a gap inside the row does not show.
        int lo = INT_MAX, hi = INT_MIN;
        for (const auto& [px, py] : pixels()) {
            if (py != y) continue;
            lo = std::min(lo, px);
            hi = std::max(hi, px);
        }
        return lo > hi ? std::pair{1, 0} : std::pair{lo, hi};
    }
    // Counts rows, not calls: a single fill of height 3 adds three.
    int lines() const { return static_cast<int>(spans.size()); }

    // Output of point() goes only to dots and output of fill() only to spans, so a test can check
    // which kind of call a shape was built from.
    std::set<Pixel> dots;
    std::vector<Span> spans;
    int points = 0;
    int fills = 0;
};

// The range is that of a signed 30-bit magnitude, -2^30 to 2^30 - 1, and is not symmetric. The
// cases take the last value kept and the first one changed on each side: 1073741823 stays,
// 1073741824 drops by one.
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
    // Zero is raised to 1, so an empty extent still covers one pixel. 4294967291 is the bit
    // pattern of -5 read as unsigned; it counts as a huge size and comes out as the maximum, not
    // as a negative number.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{30, 30}, Case{1073741822, 1073741822},
                         Case{1073741823, 1073741823}, Case{4294967291u, 1073741823}}) {
        EXPECT_EQ(clamp_extent(c.in), c.out) << c.in;
    }
    // Each member is limited on its own: x rises to -2^30, y passes through, a width of 0 becomes
    // 1 and the height drops to 2^30 - 1. The far edge x + w plays no part.
    const ClampedRect r = clamp_rect(INT32_MIN, 7, 0, 4294967295u);
    EXPECT_EQ(r.x, -1073741824);
    EXPECT_EQ(r.y, 7);
    EXPECT_EQ(r.w, 1);
    EXPECT_EQ(r.h, 1073741823);
}

TEST(CircleOutline, RadiusZeroPlotsOnlyTheCentreEightTimes) {
    RecordingSink sink;
    draw_outline_circle(sink, wide, 5, 5, 0);
    // All eight mirrored points of a step fall on the centre when the radius is zero, so the set
    // holds one pixel although eight points were plotted.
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
        draw_outline_circle(sink, wide, 10, 20, c.radius);
        // One more than the radius, so the picture has an empty border and a pixel plotted just
        // outside the circle would show. Radius 3 gives r = 4 and a picture of 9 by 9.
        const int r = static_cast<int>(c.radius) + 1;
        EXPECT_EQ(sink.art(10 - r, 20 - r, 10 + r, 20 + r), c.picture) << "radius " << c.radius;
        EXPECT_EQ(sink.lines(), 0);
        // Points come in groups of eight, one per octant, even where mirrored points coincide on
        // an axis or a diagonal.
        EXPECT_EQ(sink.points % 8, 0);
    }
}

TEST(CircleFill, CoversTheOutlineAndEverythingInside) {
    RecordingSink solid;
    fill_circle(solid, wide, 10, 10, 5);
    // A solid circle must be made of rows alone. The window below, 4 to 16, is the centre 10 plus
    // or minus the radius 5 and a border of one.
    EXPECT_EQ(solid.points, 0);
    EXPECT_EQ(solid.art(4, 4, 16, 16), (std::vector<std::string>{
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
    // These are 2^31 itself, the bit pattern of -5, and the largest value: each has its top bit
    // set and would be negative as a signed radius.
    for (std::uint32_t radius : {0x80000000u, 4294967291u, 0xFFFFFFFFu}) {
        RecordingSink outline, solid;
        draw_outline_circle(outline, wide, 0, 0, radius);
        fill_circle(solid, wide, 0, 0, radius);
        EXPECT_EQ(outline.points + solid.lines(), 0) << radius;
    }
}

TEST(Circle, PointsWrapInThirtyTwoBitsThenClamp) {
    // INT32_MAX + 1 wraps to INT32_MIN and clamps to the lowest coordinate, INT32_MAX - 1
    // clamps to the highest: no point of the outline is in the frame, but the filled row 0
    // runs from one clamped end to the other, across the whole frame.
    RecordingSink outline, solid;
    draw_outline_circle(outline, wide, INT32_MAX, 0, 1);
    // Rows 1 and -1 are one pixel wide, at cx itself. That column clamps to 2^30 - 1, right of the
    // frame, so only row 0 leaves spans.
    fill_circle(solid, wide, INT32_MAX, 0, 1);
    EXPECT_EQ(outline.pixels(), std::set<Pixel>{});
    // Row 0 is both cy + 0 and cy - 0.
    EXPECT_EQ(solid.spans, (std::vector<RecordingSink::Span>{{0, 0, 4095}, {0, 0, 4095}}));
}

TEST(TriangleOutline, CoincidentCornersColourOnePixel) {
    RecordingSink sink;
    draw_outline_triangle(sink, wide, 4, 7, 4, 7, 4, 7);
    EXPECT_EQ(sink.pixels(), (std::set<Pixel>{{4, 7}}));
    // One point for each of the three edges: an edge of no length still plots its single end.
    EXPECT_EQ(sink.points, 3);
}

TEST(TriangleOutline, BresenhamEdgesIncludeBothEnds) {
    RecordingSink sink;
    // An edge plots one point per step along its longer axis plus the first: 0,0 to 6,2 takes 7,
    // 6,2 to 2,5 takes 5, and 2,5 to 0,0 takes 6. That makes 18 points on 15 pixels, since the
    // three corners are each plotted twice.
    draw_outline_triangle(sink, wide, 0, 0, 6, 2, 2, 5);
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
    fill_triangle(sink, wide, 0, 0, 20, 0, 10, 10);
    // Both end rows count, so a height of 10 gives 11 rows. The left edge follows x = y and the
    // right one x = 20 - y, which is why row 5 runs from 5 to 15 and row 10 is a single pixel.
    EXPECT_EQ(sink.lines(), 11);
    EXPECT_EQ(sink.row_extent(-1), (std::pair{1, 0}));
    EXPECT_EQ(sink.row_extent(0), (std::pair{0, 20}));
    EXPECT_EQ(sink.row_extent(5), (std::pair{5, 15}));
    EXPECT_EQ(sink.row_extent(10), (std::pair{10, 10}));
    EXPECT_EQ(sink.row_extent(11), (std::pair{1, 0}));
}

TEST(TriangleFill, AllCornersOnOneRowDrawNothing) {
    RecordingSink sink;
    // With the highest and lowest corner on the same row there is no height to walk, and nothing
    // is drawn even though the corners lie 20 columns apart.
    fill_triangle(sink, wide, 0, 5, 10, 5, 20, 5);
    EXPECT_EQ(sink.lines(), 0);
}

TEST(TriangleFill, GeneralTriangleCoversEveryRowBetweenItsEdges) {
    RecordingSink sink;
    fill_triangle(sink, wide, 10, 0, 0, 10, 20, 20);
    EXPECT_EQ(sink.lines(), 21);
    for (int y = 0; y <= 20; ++y) EXPECT_NE(sink.row_extent(y), (std::pair{1, 0})) << y;
    EXPECT_EQ(sink.row_extent(-1), (std::pair{1, 0}));
    EXPECT_EQ(sink.row_extent(21), (std::pair{1, 0}));
    // Row 10 is where the left side bends at the corner 0,10. The long edge from 10,0 to 20,20
    // gains half a column per row, so it stands at 10 + 5 = 15 there.
    EXPECT_EQ(sink.row_extent(10), (std::pair{0, 15}));
}

TEST(TriangleFill, CornerOrderDoesNotChangeThePixels) {
    const std::int32_t c[3][2] = {{13, 6}, {3, 19}, {22, 12}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    RecordingSink first;
    fill_triangle(first, wide, c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1]);
    // Runs through all six orders of three corners. Pixels are compared rather than spans, so rows
    // may be handed over in a different sequence or split differently without failing.
    for (const auto& o : orders) {
        RecordingSink sink;
        fill_triangle(sink, wide, c[o[0]][0], c[o[0]][1], c[o[1]][0], c[o[1]][1], c[o[2]][0], c[o[2]][1]);
        EXPECT_EQ(sink.pixels(), first.pixels()) << o[0] << o[1] << o[2];
    }
}

TEST(TriangleFill, RowEndsTruncateTowardZeroAndRoundUp) {
    // The left edge crosses row 1 at -2.5 (truncated to -2), the right one at 2.5 (up to 3);
    // only x >= 0 is in the frame.
    RecordingSink sink;
    fill_triangle(sink, wide, 0, 0, -5, 2, 5, 2);
    EXPECT_EQ(sink.spans, (std::vector<RecordingSink::Span>{{0, 0, 0}, {1, 0, 3}, {2, 0, 5}}));
}

TEST(TriangleFill, FarCornersSaturateAndClamp) {
    RecordingSink sink;
    // The two corners on row 0 lie at the 32-bit limits, yet the row must still reach across the
    // frame, cut to 0 to 4095. Row 1 is just the corner at x = 0.
    fill_triangle(sink, wide, INT32_MIN, 0, INT32_MAX, 0, 0, 1);
    EXPECT_EQ(sink.spans, (std::vector<RecordingSink::Span>{{0, 0, 4095}, {1, 0, 0}}));
}

// The same shapes drawn by the full walk (every step, every row, each point and line cut to
// the frame afterwards, as SDL does) and by the drawing code, which walks only what meets
// the frame: the pixels must agree exactly.
enum class ShapeKind { OutlineCircle, SolidCircle, OutlineTriangle, SolidTriangle };

// Circles use only the first three numbers and leave the rest zero. A radius is stored by its
// bits: -1 in c stands for 4294967295, and the code that draws the shape casts it back.
struct Shape {
    ShapeKind kind;
    std::int32_t a, b, c, d, e, f;  // circle: cx, cy, radius (as unsigned); triangle: corners

    std::string describe() const {
        // Indexed by the numeric value of the kind, so this list must keep the order of ShapeKind
        // and grow with it.
        const char* names[] = {"draw circle", "fill circle", "draw triangle", "fill triangle"};
        return std::string(names[static_cast<int>(kind)]) + " " + std::to_string(a) + ", " +
               std::to_string(b) + ", " + std::to_string(static_cast<std::uint32_t>(c)) +
               (kind == ShapeKind::OutlineTriangle || kind == ShapeKind::SolidTriangle
                    ? ", " + std::to_string(d) + ", " + std::to_string(e) + ", " + std::to_string(f)
                    : "");
    }
};

class Bitmap final : public PixelSink {
public:
    // One flag per pixel, row after row, all off at first. The width is widened to size_t before
    // multiplying, so the product is not formed in 32 bits.
    explicit Bitmap(Frame frame) : frame_(frame), on_(static_cast<std::size_t>(frame.width) * frame.height) {}

    // The full walk's output, cut to the frame.
    void point(std::int32_t x, std::int32_t y) override {
        // Pixels outside are dropped without a word, which is right for the full walk but would
        // hide a stray point from the drawing code; CheckedSink therefore tests the position
        // before it calls this.
        if (frame_.contains(x, y)) set(x, y);
    }
    // Only rows are ever walked (y1 == y2); checking that on each of a billion calls would
    // cost more than the walk.
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t) {
        if (y1 < 0 || y1 >= frame_.height) return;
        // The ends may come in either order. They are cut to the frame before the loop, so a row
        // of billions of columns costs at most one frame width: -5 to 100 in a frame 64 wide
        // visits 0 to 63. The 64-bit counter cannot overflow at the limits.
        for (std::int64_t x = std::max<std::int64_t>(std::min(x1, x2), 0);
             x <= std::min<std::int64_t>(std::max(x1, x2), frame_.width - 1); ++x) {
            set(static_cast<std::int32_t>(x), y1);
        }
    }
    // The drawing code's output, which must already lie inside.
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        // Two opposite corners inside mean the whole rectangle is inside. A failed ASSERT leaves
        // the function at once, so set is never reached with an index outside the bitmap.
        ASSERT_TRUE(w >= 1 && h >= 1 && frame_.contains(x, y) && frame_.contains(x + w - 1, y + h - 1))
            << x << ", " << y << ", " << w << ", " << h;
        for (std::int32_t row = y; row < y + h; ++row) {
            for (std::int32_t col = x; col < x + w; ++col) set(col, row);
        }
    }
    // Compares the flags alone, not the frames, so it is meaningful only for bitmaps built with
    // the same frame.
    bool operator==(const Bitmap& other) const { return on_ == other.on_; }
    std::size_t count() const { return static_cast<std::size_t>(std::count(on_.begin(), on_.end(), true)); }

private:
    // Has no bounds check of its own; every caller must cut or check first. In a frame 64 wide,
    // the pixel 3, 2 is flag 2 * 64 + 3 = 131.
    void set(std::int32_t x, std::int32_t y) { on_[static_cast<std::size_t>(y) * frame_.width + x] = true; }

    Frame frame_;
    std::vector<bool> on_;
};

// Stands between the drawing code and a Bitmap to count calls and report points outside the frame.
// It keeps a reference, so the bitmap has to outlive it.
class CheckedSink final : public PixelSink {
public:
    CheckedSink(Bitmap& bitmap, Frame frame) : bitmap_(bitmap), frame_(frame) {}
    void point(std::int32_t x, std::int32_t y) override {
        EXPECT_TRUE(frame_.contains(x, y)) << x << ", " << y;
        bitmap_.point(x, y);
        ++calls;
    }
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        // The rectangle is checked inside the bitmap. A failure there returns only from that
        // function, so the call is still counted below.
        bitmap_.fill(x, y, w, h);
        ++calls;
    }
    std::uint64_t calls = 0;

private:
    Bitmap& bitmap_;
    Frame frame_;
};

Bitmap by_full_walk(const Shape& s, Frame frame) {
    Bitmap out(frame);
    const auto r = static_cast<std::uint32_t>(s.c);
    switch (s.kind) {
        case ShapeKind::OutlineCircle: testing::full_walk::outline_circle(out, s.a, s.b, r); break;
        case ShapeKind::SolidCircle: testing::full_walk::solid_circle(out, s.a, s.b, r); break;
        case ShapeKind::OutlineTriangle: testing::full_walk::outline_triangle(out, s.a, s.b, s.c, s.d, s.e, s.f); break;
        case ShapeKind::SolidTriangle: testing::full_walk::solid_triangle(out, s.a, s.b, s.c, s.d, s.e, s.f); break;
    }
    return out;
}

// The drawing code's pixels, and how many calls it made for them.
std::pair<Bitmap, std::uint64_t> by_drawing_code(const Shape& s, Frame frame) {
    Bitmap out(frame);
    // The sink writes into out through a reference, so out can be moved into the result only after
    // the drawing has finished.
    CheckedSink sink(out, frame);
    const auto r = static_cast<std::uint32_t>(s.c);
    switch (s.kind) {
        case ShapeKind::OutlineCircle: draw_outline_circle(sink, frame, s.a, s.b, r); break;
        case ShapeKind::SolidCircle: fill_circle(sink, frame, s.a, s.b, r); break;
        case ShapeKind::OutlineTriangle: draw_outline_triangle(sink, frame, s.a, s.b, s.c, s.d, s.e, s.f); break;
        case ShapeKind::SolidTriangle: fill_triangle(sink, frame, s.a, s.b, s.c, s.d, s.e, s.f); break;
    }
    return {std::move(out), sink.calls};
}

// Draws each shape both ways into bitmaps of the same frame. The counts in the message help to
// read a failure: equal counts with different bitmaps mean that pixels moved, unequal ones that
// some were lost or added.
void expect_same_pixels(const std::vector<Shape>& shapes, Frame frame) {
    for (const Shape& s : shapes) {
        const Bitmap walked = by_full_walk(s, frame);
        const auto [clipped, calls] = by_drawing_code(s, frame);
        EXPECT_TRUE(walked == clipped) << s.describe() << ": " << walked.count() << " pixels walked, "
                                       << clipped.count() << " drawn";
    }
}

// Width and height differ, so swapped axes would show up. The tests below repeat 64 and 48 as
// plain numbers when they place circles at the far edges; change them together.
constexpr Frame small_frame{64, 48};

TEST(VisiblePart, EveryRadiusUpTo300MatchesTheFullWalkWhereverTheCircleMeetsTheFrame) {
    std::vector<Shape> shapes;
    // The offsets fix how far the rim reaches in, whatever the radius. With r = 300 the second
    // centre is at x = -291 and the circle ends at column 9; the fourth begins at 64 - 5 = 59, and
    // the last begins at row 45.
    for (std::int32_t r = 0; r <= 300; ++r) {
        // Centred, and with only the left, top, right or bottom rim in the frame.
        const std::int32_t centres[][2] = {{30, 20}, {-r + 9, 20}, {30, -r + 7}, {64 + r - 5, 30}, {20, 48 + r - 3}};
        for (const auto& c : centres) {
            shapes.push_back({ShapeKind::OutlineCircle, c[0], c[1], r, 0, 0, 0});
            shapes.push_back({ShapeKind::SolidCircle, c[0], c[1], r, 0, 0, 0});
        }
    }
    expect_same_pixels(shapes, small_frame);
}

TEST(VisiblePart, RandomShapesMatchTheFullWalk) {
    // The fixed seed repeats the same shapes on every run with the same standard library; the
    // distribution's mapping may differ between libraries. Adding or removing a draw changes every
    // shape after it.
    std::mt19937_64 random(20261215);
    auto uniform = [&random](std::int64_t lo, std::int64_t hi) {
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(lo, hi)(random));
    };
    std::vector<Shape> shapes;
    for (int i = 0; i < 300; ++i) {
        const auto kind = static_cast<ShapeKind>(i % 4);
        const bool circle = kind == ShapeKind::OutlineCircle || kind == ShapeKind::SolidCircle;
        if (circle) {
            // Small ones anywhere near the frame; big ones with their rim through it.
            const std::int32_t r = i % 3 == 0 ? uniform(0, 150) : uniform(1000, 300000);
            std::int32_t cx = uniform(-100, 160), cy = uniform(-100, 150);
            // The remainder of i by 3 picks the placement: 0 is a small circle anywhere nearby, 1
            // puts the left or right rim of a big one near the frame, 2 the top or bottom rim. The
            // first branch here places the rightmost column between -20 and 80, the second the
            // leftmost between -16 and 84.
            if (i % 3 == 1) cx = uniform(0, 1) ? -r + uniform(-20, 80) : 64 + r - uniform(-20, 80);
            if (i % 3 == 2) cy = uniform(0, 1) ? -r + uniform(-20, 60) : 48 + r - uniform(-20, 60);
            shapes.push_back({kind, cx, cy, r, 0, 0, 0});
        } else {
            const std::int64_t spread = i % 2 == 0 ? 200 : 100000;
            std::array<std::int32_t, 6> c{};
            for (auto& v : c) v = uniform(-spread, spread);
            shapes.push_back({kind, c[0], c[1], c[2], c[3], c[4], c[5]});
        }
    }
    // Coordinates next to the 32-bit limits, where sums wrap and clamp.
    for (int i = 0; i < 60; ++i) {
        const auto kind = static_cast<ShapeKind>(i % 4);
        // The same limit for every corner keeps the triangles' edges short.
        const bool high = uniform(0, 1);
        // Stays within 300 of the chosen limit while radii go up to 400, so one side of a circle
        // can wrap past the limit and the other not. A filled row then runs between the two
        // clamped ends and crosses the frame.
        auto near_limit = [&] { return high ? INT32_MAX - uniform(0, 300) : INT32_MIN + uniform(0, 300); };
        const std::int32_t y = uniform(-50, 100);
        const bool circle = kind == ShapeKind::OutlineCircle || kind == ShapeKind::SolidCircle;
        if (circle) {
            // Elements in braces are evaluated left to right, so the random draws happen in a
            // fixed order; as ordinary function arguments they would not.
            shapes.push_back({kind, near_limit(), i % 3 == 0 ? near_limit() : y, uniform(0, 400), 0, 0, 0});
        } else {
            // All three corners lie within 50 rows of y, so the full walk has few rows to cover.
            shapes.push_back({kind, near_limit(), y, near_limit(), y + uniform(-50, 50), near_limit(), y + uniform(-50, 50)});
        }
    }
    expect_same_pixels(shapes, small_frame);
}

TEST(VisiblePart, HugeCirclesMatchTheFullWalk) {
    std::vector<Shape> shapes;
    for (ShapeKind kind : {ShapeKind::OutlineCircle, ShapeKind::SolidCircle}) {
        // Around 2^28, where the walk stops being skipped and is walked step by step.
        for (std::int32_t r : {(1 << 28) - 1, 1 << 28}) shapes.push_back({kind, -r + 30, 20, r, 0, 0, 0});
    }
    // Beyond 2^29 the midpoint test wraps and the circle is no longer round.
    shapes.push_back({ShapeKind::SolidCircle, INT32_MIN + 20, 20, 600000000, 0, 0, 0});
    expect_same_pixels(shapes, small_frame);
}

TEST(VisiblePart, ShapesOfAnySizeHandOverAtMostAFewCallsPerRowAndColumn) {
    const Frame frame{100, 100};
    // Extreme sizes in several forms: 3000000000 wraps to a negative corner, a radius of -1 means
    // 4294967295, and some triangles span the full 32-bit range.
    const Shape shapes[] = {
        {ShapeKind::OutlineTriangle, 0, 0, static_cast<std::int32_t>(3000000000u), 0, 0, 10},
        {ShapeKind::SolidTriangle, 0, 0, static_cast<std::int32_t>(3000000000u), 0, 0, 10},
        {ShapeKind::OutlineCircle, 100, 50, 200000000, 0, 0, 0},
        {ShapeKind::SolidCircle, 100, 50, 200000000, 0, 0, 0},
        {ShapeKind::OutlineCircle, 50, 50, INT32_MAX, 0, 0, 0},
        {ShapeKind::SolidCircle, 50, 50, INT32_MAX, 0, 0, 0},
        {ShapeKind::OutlineCircle, 50, 50, -1, 0, 0, 0},
        {ShapeKind::SolidCircle, 50, 50, -1, 0, 0, 0},
        {ShapeKind::OutlineTriangle, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, INT32_MAX},
        {ShapeKind::SolidTriangle, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, INT32_MAX},
        {ShapeKind::OutlineTriangle, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 50, 50},
        {ShapeKind::SolidTriangle, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 50, 50},
    };
    for (const Shape& s : shapes) {
        // Only the drawing code runs here, since a full walk of shapes this large would take far
        // too long. The pixels are not compared with anything, but the sink still checks that each
        // call stays inside the frame.
        const auto [pixels, calls] = by_drawing_code(s, frame);
        // The bound depends on the frame and not on the shape: 8 * (100 + 100) = 1600 calls, even
        // for a radius near 2^31. A rectangle counts as one call whatever its size.
        EXPECT_LE(calls, 8u * (frame.width + frame.height)) << s.describe();
    }
}

}  // namespace
}  // namespace kovrel
