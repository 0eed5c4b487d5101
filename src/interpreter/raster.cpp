#include "interpreter/raster.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "support/interrupt.h"

namespace kovrel {

namespace {

// Signed 32-bit arithmetic that wraps instead of overflowing.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_twice(std::int32_t a) noexcept { return wrap_add(a, a); }

// Huge shapes take billions of steps; let Ctrl-C in the interactive loop cut them short.
// The interpreter notices the same flag right after the drawing call returns.
class InterruptPoll {
public:
    bool requested() noexcept {
        if (++steps_ != 0) return false;
        return interrupt_requested.load(std::memory_order_relaxed);
    }

private:
    std::uint16_t steps_ = 0;
};

// Walks the midpoint circle, calling `step(x, y)` once per step with x >= y.
template <class Step>
void walk_circle(std::uint32_t radius, Step&& step) {
    const auto r = static_cast<std::int32_t>(radius);
    if (r < 0) return;
    std::int32_t x = r, y = 0, err = 0;
    InterruptPoll poll;
    while (x >= y) {
        step(x, y);
        y = wrap_add(y, 1);
        err = wrap_add(err, wrap_add(wrap_twice(y), 1));
        if (wrap_add(wrap_twice(wrap_sub(err, x)), 1) > 0) {
            x = wrap_sub(x, 1);
            err = wrap_add(err, wrap_sub(1, wrap_twice(x)));
        }
        if (poll.requested()) return;
    }
}

void plot(PixelSink& sink, std::int32_t x, std::int32_t y) {
    sink.point(clamp_coordinate(x), clamp_coordinate(y));
}

void span(PixelSink& sink, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    sink.line(clamp_coordinate(x1), clamp_coordinate(y1), clamp_coordinate(x2),
              clamp_coordinate(y2));
}

// Bresenham, both ends included, point by point. Steps are counted in 64 bits: for every
// line whose ends lie less than 2^31 apart this is the 32-bit walk pixel for pixel, and
// longer lines still end (wrapped 32-bit steps would circle forever).
void plot_line(PixelSink& sink, std::int32_t xs, std::int32_t ys, std::int32_t xe, std::int32_t ye) {
    const std::int64_t dx = std::abs(std::int64_t{xe} - xs);
    const std::int64_t dy = std::abs(std::int64_t{ye} - ys);
    const std::int64_t sx = xe > xs ? 1 : -1;
    const std::int64_t sy = ye > ys ? 1 : -1;
    std::int64_t err = dx - dy;
    std::int64_t x = xs, y = ys;
    InterruptPoll poll;
    for (;;) {
        sink.point(clamp_coordinate(x), clamp_coordinate(y));
        if (y == ye && x == xe) return;
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
        if (poll.requested()) return;
    }
}

struct Corner { std::int32_t x, y; };

// Widens [low, high] by where the edge s-e crosses row y (y lies within the edge's rows).
// An edge along the row contributes both of its ends.
void add_crossing(const Corner& s, const Corner& e, std::int64_t y, float& low, float& high) {
    if (s.y == e.y) {
        const float a = static_cast<float>(s.x), b = static_cast<float>(e.x);
        low = std::fmin(low, std::fmin(a, b));
        high = std::fmax(high, std::fmax(a, b));
        return;
    }
    const float t = static_cast<float>(y - s.y) / static_cast<float>(std::int64_t{e.y} - s.y);
    const float x = static_cast<float>(s.x) + static_cast<float>(std::int64_t{e.x} - s.x) * t;
    low = std::fmin(low, x);
    high = std::fmax(high, x);
}

// float -> int32 with saturation; NaN gives 0.
std::int32_t saturate(float v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

void draw_outline_circle(PixelSink& sink, std::int32_t cx, std::int32_t cy, std::uint32_t radius) {
    walk_circle(radius, [&](std::int32_t x, std::int32_t y) {
        plot(sink, wrap_add(cx, x), wrap_add(cy, y));
        plot(sink, wrap_sub(cx, x), wrap_add(cy, y));
        plot(sink, wrap_add(cx, x), wrap_sub(cy, y));
        plot(sink, wrap_sub(cx, x), wrap_sub(cy, y));
        plot(sink, wrap_add(cx, y), wrap_add(cy, x));
        plot(sink, wrap_sub(cx, y), wrap_add(cy, x));
        plot(sink, wrap_add(cx, y), wrap_sub(cy, x));
        plot(sink, wrap_sub(cx, y), wrap_sub(cy, x));
    });
}

void fill_circle(PixelSink& sink, std::int32_t cx, std::int32_t cy, std::uint32_t radius) {
    walk_circle(radius, [&](std::int32_t x, std::int32_t y) {
        span(sink, wrap_sub(cx, x), wrap_add(cy, y), wrap_add(cx, x), wrap_add(cy, y));
        span(sink, wrap_sub(cx, y), wrap_add(cy, x), wrap_add(cx, y), wrap_add(cy, x));
        span(sink, wrap_sub(cx, x), wrap_sub(cy, y), wrap_add(cx, x), wrap_sub(cy, y));
        span(sink, wrap_sub(cx, y), wrap_sub(cy, x), wrap_add(cx, y), wrap_sub(cy, x));
    });
}

void draw_outline_triangle(PixelSink& sink, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    plot_line(sink, x1, y1, x2, y2);
    plot_line(sink, x2, y2, x3, y3);
    plot_line(sink, x3, y3, x1, y1);
}

void fill_triangle(PixelSink& sink, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    // Stable order by y: corners on one row keep their argument order.
    Corner a{x1, y1}, b{x2, y2}, c{x3, y3};
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) {
        std::swap(b, c);
        if (b.y < a.y) std::swap(a, b);
    }
    if (a.y == c.y) return;

    InterruptPoll poll;
    for (std::int64_t y = a.y; y <= c.y; ++y) {
        float low = INFINITY, high = -INFINITY;
        add_crossing(a, c, y, low, high);
        if (y <= b.y) add_crossing(a, b, y, low, high);
        if (y >= b.y) add_crossing(b, c, y, low, high);
        const std::int32_t row = clamp_coordinate(y);
        sink.line(clamp_coordinate(saturate(std::trunc(low))), row,
                  clamp_coordinate(saturate(std::ceil(high))), row);
        if (poll.requested()) return;
    }
}

}  // namespace kovrel
