// Shapes drawn by scripts into a real SDL2 frame, compared pixel for pixel.
#include <gtest/gtest.h>

#include <functional>

#include "headless_window.h"
#include "interpreter/raster.h"

namespace kovrel {
namespace {

using testing::Pixel;

constexpr int frame_width = 48, frame_height = 32;

// The pixels the rasteriser hands over, clipped to the frame: what SDL must show for a
// circle or triangle.
class FrameSink final : public PixelSink {
public:
    void point(std::int32_t x, std::int32_t y) override { add(x, y); }
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t) override {
        for (std::int32_t x = std::max(x1, -1); x <= std::min(x2, frame_width); ++x) add(x, y1);
    }
    std::set<Pixel> pixels;

private:
    void add(int x, int y) {
        if (x >= 0 && x < frame_width && y >= 0 && y < frame_height) pixels.insert({x, y});
    }
};

std::set<Pixel> where(const std::function<bool(int, int)>& inside) {
    std::set<Pixel> out;
    for (int y = 0; y < frame_height; ++y) {
        for (int x = 0; x < frame_width; ++x) {
            if (inside(x, y)) out.insert({x, y});
        }
    }
    return out;
}

std::set<Pixel> rasterised(const std::function<void(PixelSink&)>& draw) {
    FrameSink sink;
    draw(sink);
    return sink.pixels;
}

std::string picture(const std::set<Pixel>& pixels) {
    std::string out;
    for (int y = 0; y < frame_height; ++y) {
        for (int x = 0; x < frame_width; ++x) out += pixels.count({x, y}) ? '#' : '.';
        out += '\n';
    }
    return out;
}

class Drawing : public testing::HeadlessWindow {
protected:
    void SetUp() override {
        HeadlessWindow::SetUp();
        if (IsSkipped()) return;
        run("window(48, 32)");
        ASSERT_TRUE(interp.canvas.has_window());
    }
};

TEST_F(Drawing, ShapesColourExactlyTheirPixels) {
    struct Case {
        const char* script;
        std::set<Pixel> expected;
    };
    const Case cases[] = {
        {"fill(rect(3, 4, 5, 6), c)",
         where([](int x, int y) { return x >= 3 && x <= 7 && y >= 4 && y <= 9; })},
        {"draw(rect(3, 4, 5, 6), c)",
         where([](int x, int y) {
             const bool in = x >= 3 && x <= 7 && y >= 4 && y <= 9;
             return in && (x == 3 || x == 7 || y == 4 || y == 9);
         })},
        // Width 0 becomes one pixel.
        {"fill(rect(7, 2, 0, 10), c)", where([](int x, int y) { return x == 7 && y >= 2 && y <= 11; })},
        // Width -5 is 4294967291, clamped to 2^30 - 1: everything to the right edge.
        {"fill(rect(5, 5, -5, 3), c)", where([](int x, int y) { return x >= 5 && y >= 5 && y <= 7; })},
        {"fill(rect(-10, -10, 12, 12), c)", where([](int x, int y) { return x <= 1 && y <= 1; })},
        {"draw(circle(5, 5, 0), c)", {{5, 5}}},
        {"draw(circle(0, 0, -5), c)", {}},
        {"fill(circle(0, 0, -5), c)", {}},
        {"draw(circle(20, 15, 9), c)", rasterised([](PixelSink& s) { draw_outline_circle(s, 20, 15, 9); })},
        {"fill(circle(20, 15, 9), c)", rasterised([](PixelSink& s) { fill_circle(s, 20, 15, 9); })},
        {"fill(circle(45, 2, 6), c)", rasterised([](PixelSink& s) { fill_circle(s, 45, 2, 6); })},
        {"draw(triangle(4, 7, 4, 7, 4, 7), c)", {{4, 7}}},
        {"draw(triangle(2, 3, 40, 12, 9, 29), c)",
         rasterised([](PixelSink& s) { draw_outline_triangle(s, 2, 3, 40, 12, 9, 29); })},
        {"fill(triangle(0, 0, 20, 0, 10, 10), c)",
         where([](int x, int y) { return y <= 10 && x >= y && x <= 20 - y; })},
        {"fill(triangle(0, 5, 10, 5, 20, 5), c)", {}},
        // Row 1 crosses its edges at 7.5 and 12.5: truncated left, rounded up right.
        {"fill(triangle(10, 0, 5, 2, 15, 2), c)",
         where([](int x, int y) {
             return (y == 0 && x == 10) || (y == 1 && x >= 7 && x <= 13) ||
                    (y == 2 && x >= 5 && x <= 15);
         })},
        {"fill(triangle(10, 0, 0, 10, 20, 20), c)",
         rasterised([](PixelSink& s) { fill_triangle(s, 10, 0, 0, 10, 20, 20); })},
        {"fill(triangle(-5, 40, 30, -8, 60, 25), c)",
         rasterised([](PixelSink& s) { fill_triangle(s, -5, 40, 30, -8, 60, 25); })},
        // Wrong pairs draw nothing.
        {"draw(c, rect(1, 1, 5, 5))", {}},
        {"draw(rect(1, 1, 5, 5), 5)", {}},
        {"fill(5, c)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run("clear()");
        run(std::string("let c = color(300, -1, 127.9)\n") + c.script);
        std::set<Pixel> drawn;
        for (const auto& [pixel, rgb] : lit_pixels()) {
            EXPECT_EQ(rgb, 0x2CFF7Fu) << "at " << pixel.first << ", " << pixel.second;
            drawn.insert(pixel);
        }
        EXPECT_EQ(drawn, c.expected) << "drawn:\n" << picture(drawn) << "expected:\n"
                                     << picture(c.expected);
    }
}

TEST_F(Drawing, FilledTriangleRowsMatchTheirEdges) {
    run("fill(triangle(10, 0, 0, 10, 20, 20), color(255, 255, 255))");
    std::set<Pixel> row10;
    std::set<int> rows;
    for (const auto& [pixel, rgb] : lit_pixels()) {
        rows.insert(pixel.second);
        if (pixel.second == 10) row10.insert(pixel);
    }
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*rows.rbegin(), 20);
    EXPECT_EQ(rows.size(), 21u);
    EXPECT_EQ(row10, where([](int x, int y) { return y == 10 && x <= 15; }));
}

TEST_F(Drawing, ShapesOverlapInDrawingOrderAndClearBlanksTheFrame) {
    run(R"(
        fill(rect(0, 0, 10, 10), color(255, 0, 0))
        fill(circle(9, 9, 2), color(0, 0, 255))
    )");
    const auto frame = lit_pixels();
    EXPECT_TRUE(frame.count({{0, 0}, 0xFF0000u}));
    EXPECT_TRUE(frame.count({{9, 9}, 0x0000FFu}));
    EXPECT_TRUE(frame.count({{11, 9}, 0x0000FFu}));
    run("clear()");
    EXPECT_TRUE(lit_pixels().empty());
}

TEST_F(Drawing, WrongPairsLeaveTheDrawColourAlone) {
    run("draw(rect(1, 1, 2, 2), color(10, 20, 30))");
    run("draw(rect(1, 1, 2, 2), 5)");
    run("fill(color(1, 2, 3), color(4, 5, 6))");
    Uint8 r = 0, g = 0, b = 0, a = 0;
    const Canvas& canvas = interp.canvas;
    canvas.sdl().GetRenderDrawColor(canvas.window_renderer->renderer(), &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 255}));
}

}  // namespace
}  // namespace kovrel
