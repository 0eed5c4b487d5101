// Shapes drawn by scripts into a real SDL2 frame, compared pixel for pixel.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <random>

#include "../unit/full_walk_raster.h"
#include "headless_window.h"
#include "builtins/library_state.h"
#include "drawing/raster.h"
#include "drawing/sdl_library.h"

namespace kovrel {
namespace {

using testing::Pixel;

constexpr int frame_width = 48, frame_height = 32;

// The pixels of the whole shape walked step by step, clipped to the frame: what SDL must
// show for a circle or triangle.
class FrameSink final {
public:
    void point(std::int32_t x, std::int32_t y) { add(x, y); }
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t) {
        for (std::int32_t x = std::max(std::min(x1, x2), -1); x <= std::min(std::max(x1, x2), frame_width); ++x) {
            add(x, y1);
        }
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

std::set<Pixel> rasterised(const std::function<void(FrameSink&)>& draw) {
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
        ASSERT_TRUE(canvas_of(interp).has_window());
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
        {"draw(circle(20, 15, 9), c)", rasterised([](FrameSink& s) { testing::full_walk::outline_circle(s, 20, 15, 9); })},
        {"fill(circle(20, 15, 9), c)", rasterised([](FrameSink& s) { testing::full_walk::solid_circle(s, 20, 15, 9); })},
        {"fill(circle(45, 2, 6), c)", rasterised([](FrameSink& s) { testing::full_walk::solid_circle(s, 45, 2, 6); })},
        {"draw(triangle(4, 7, 4, 7, 4, 7), c)", {{4, 7}}},
        {"draw(triangle(2, 3, 40, 12, 9, 29), c)",
         rasterised([](FrameSink& s) { testing::full_walk::outline_triangle(s, 2, 3, 40, 12, 9, 29); })},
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
         rasterised([](FrameSink& s) { testing::full_walk::solid_triangle(s, 10, 0, 0, 10, 20, 20); })},
        {"fill(triangle(-5, 40, 30, -8, 60, 25), c)",
         rasterised([](FrameSink& s) { testing::full_walk::solid_triangle(s, -5, 40, 30, -8, 60, 25); })},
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
    const Canvas& canvas = canvas_of(interp);
    canvas.sdl().GetRenderDrawColor(canvas.window_renderer->renderer(), &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 255}));
}

// Rectangles at, next to and far beyond every limit of the clamped range, drawn and filled:
// exactly the pixels from (x, y) to (x + w - 1, y + h - 1) of the clamped rectangle, never a
// crash (SDL's float rectangles round 2^30 - 1 up and wrote outside the frame).
TEST_F(Drawing, RectanglesAroundEveryClampLimitColourExactlyTheirPixels) {
    const std::int64_t positions[] = {INT32_MIN, -1073741825, -1073741824, -1073741823, -2, -1, 0, 1,
                                      frame_height - 1, frame_width - 1, frame_width, 1073741822,
                                      1073741823, 1073741824, INT32_MAX};
    const std::int64_t sizes[] = {0, 1, 2, 47, 1073741822, 1073741823, 1073741824, 2147483648, 4294967295};
    for (const bool solid : {true, false}) {
        for (const std::int64_t x : positions) {
            for (const std::int64_t y : positions) {
                for (const std::int64_t w : sizes) {
                    for (const std::int64_t h : {std::int64_t{1}, std::int64_t{5}, std::int64_t{1073741823},
                                                 std::int64_t{4294967295}, w}) {
                        const ClampedRect c = clamp_rect(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                         static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
                        const std::int64_t right = std::int64_t{c.x} + c.w - 1, bottom = std::int64_t{c.y} + c.h - 1;
                        const auto expected = where([&](int px, int py) {
                            const bool in = px >= c.x && px <= right && py >= c.y && py <= bottom;
                            return in && (solid || px == c.x || px == right || py == c.y || py == bottom);
                        });
                        const std::string script = std::string(solid ? "fill" : "draw") + "(rect(" + std::to_string(x) +
                                                   ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
                                                   std::to_string(h) + "), color(1, 2, 3))";
                        run("clear()");
                        run(script);
                        run("present()");
                        std::set<Pixel> drawn;
                        for (const auto& [pixel, rgb] : lit_pixels()) drawn.insert(pixel);
                        if (drawn != expected) {
                            ADD_FAILURE() << script << "\ndrawn:\n" << picture(drawn) << "expected:\n" << picture(expected);
                            return;
                        }
                    }
                }
            }
        }
    }
}

// The same frame before and after drawing learnt to batch and to skip what cannot be seen:
// each random shape is drawn once by a script, and once the way it used to be, walking the
// whole shape and handing SDL one point or one line per call.
class DrawingAsBefore : public Drawing {
protected:
    void SetUp() override {
        Drawing::SetUp();
        if (IsSkipped()) return;
        void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        draw_point_ = reinterpret_cast<decltype(&::SDL_RenderDrawPoint)>(dlsym(handle, "SDL_RenderDrawPoint"));
        draw_line_ = reinterpret_cast<decltype(&::SDL_RenderDrawLine)>(dlsym(handle, "SDL_RenderDrawLine"));
        dlclose(handle);
        ASSERT_TRUE(draw_point_ && draw_line_);
    }

    // point() and line() straight to the renderer, as the drawing code did. SDL takes lines
    // as floats and its own line walk overflows once they span 2^31 after rounding (a row
    // from -2^30 to 2^30 - 1 becomes one from -2^30 to 2^30), so line ends are first brought
    // within 2^24, where floats are exact: the same pixels in the frame, drawn correctly.
    struct OneCallEach {
        decltype(&::SDL_RenderDrawPoint) draw_point;
        decltype(&::SDL_RenderDrawLine) draw_line;
        SDL_Renderer* renderer;
        void point(std::int32_t x, std::int32_t y) { draw_point(renderer, x, y); }
        void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
            auto exact = [](std::int32_t v) { return std::clamp(v, -(1 << 24), 1 << 24); };
            draw_line(renderer, exact(x1), exact(y1), exact(x2), exact(y2));
        }
    };
    OneCallEach as_before() {
        return {draw_point_, draw_line_, canvas_of(interp).window_renderer->renderer()};
    }

private:
    decltype(&::SDL_RenderDrawPoint) draw_point_ = nullptr;
    decltype(&::SDL_RenderDrawLine) draw_line_ = nullptr;
};

TEST_F(DrawingAsBefore, RandomShapesGiveTheSameFrame) {
    std::mt19937_64 random(151216);
    auto uniform = [&random](std::int64_t lo, std::int64_t hi) {
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(lo, hi)(random));
    };
    // Mostly near the frame, some far out, some next to the 32-bit limits where sums wrap.
    auto coordinate = [&] {
        switch (uniform(0, 5)) {
            case 0: return uniform(-3000, 3000);
            case 1: return INT32_MAX - uniform(0, 200);
            case 2: return INT32_MIN + uniform(0, 200);
            default: return uniform(-40, 90);
        }
    };
    for (int i = 0; i < 400; ++i) {
        const int kind = i % 4;
        std::int32_t v[6];
        for (auto& c : v) c = coordinate();
        std::string script;
        run("clear()");
        auto old_way = as_before();
        canvas_of(interp).set_draw_color(10, 200, 30);
        if (kind < 2) {
            const auto r = static_cast<std::uint32_t>(uniform(0, 1) ? uniform(0, 60) : uniform(0, 5000));
            if (kind == 0) testing::full_walk::outline_circle(old_way, v[0], v[1], r);
            else testing::full_walk::solid_circle(old_way, v[0], v[1], r);
            script = std::string(kind == 0 ? "draw" : "fill") + "(circle(" + std::to_string(v[0]) + ", " +
                     std::to_string(v[1]) + ", " + std::to_string(r) + "), color(10, 200, 30))";
        } else {
            // Triangles keep their corners within a few thousand pixels of each other (the old
            // walk takes a step per pixel of every edge): all near the frame or all at one limit.
            const std::int32_t base = i % 8 < 4 ? 0 : (i % 3 == 0 ? INT32_MAX - 3000 : INT32_MIN + 3000);
            for (int c = 0; c < 6; c += 2) v[c] = base == 0 ? uniform(-3000, 3000) : base + uniform(-2000, 2000);
            for (int c = 1; c < 6; c += 2) v[c] = uniform(-3000, 3000);
            if (kind == 2) testing::full_walk::outline_triangle(old_way, v[0], v[1], v[2], v[3], v[4], v[5]);
            else testing::full_walk::solid_triangle(old_way, v[0], v[1], v[2], v[3], v[4], v[5]);
            script = std::string(kind == 2 ? "draw" : "fill") + "(triangle(";
            for (int c = 0; c < 6; ++c) script += std::to_string(v[c]) + (c < 5 ? ", " : "), color(10, 200, 30))");
        }
        const auto before = frame();
        run("clear()");
        run(script);
        run("present()");
        if (frame() != before) {
            ADD_FAILURE() << script;
            return;
        }
    }
}

}  // namespace
}  // namespace kovrel
