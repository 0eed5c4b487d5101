/*
 * Reduces each shape to point and line calls on the caller's Out, with every coordinate passed
 * through clamp_coordinate last. Circles come from walk_circle, which walks one eighth of the
 * curve and leaves its callers to mirror each step. Outlined triangles are three calls of line,
 * while solid ones gather edge crossings row by row through add_crossing. Circle arithmetic wraps
 * at 32 bits, lines count in 64 bits and crossings are floats, so the results at extreme
 * coordinates depend on these widths.
 */
#pragma once
// The shapes walked over the whole plane, every step and every row, exactly as the drawing
// rules state them, handing every point and line to the output whether it can be seen or
// not. This is what the drawing code did before it learnt to skip what lies outside the
// frame; tests compare the two. Slow for huge shapes by design.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "drawing/raster.h"

namespace kovrel::testing::full_walk {

// Adding as unsigned makes overflow wrap, INT32_MAX + 1 giving INT32_MIN, where a signed sum would
// be undefined.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_twice(std::int32_t a) { return wrap_add(a, a); }

// y grows on each pass and x drops by at most one, until they cross. Radius 5 steps through (5,0),
// (5,1), (4,2), (3,3); radius 0 gives just (0,0).
template <class Step>
void walk_circle(std::uint32_t radius, Step&& step) {
    const auto r = static_cast<std::int32_t>(radius);
    // A radius above INT32_MAX turns negative in the cast and draws nothing.
    if (r < 0) return;
    std::int32_t x = r, y = 0, err = 0;
    while (x >= y) {
        step(x, y);
        y = wrap_add(y, 1);
        err = wrap_add(err, wrap_add(wrap_twice(y), 1));
        if (wrap_add(wrap_twice(wrap_sub(err, x)), 1) > 0) {
            x = wrap_sub(x, 1);
            err = wrap_add(err, wrap_sub(1, wrap_twice(x)));
        }
    }
}

// Out has point(x, y) and line(x1, y1, x2, y2), both ends included, ends in any order.
template <class Out>
void outline_circle(Out& out, std::int32_t cx, std::int32_t cy, std::uint32_t radius) {
    auto plot = [&](std::int32_t x, std::int32_t y) { out.point(clamp_coordinate(x), clamp_coordinate(y)); };
    walk_circle(radius, [&](std::int32_t x, std::int32_t y) {
        // Mirrored points coincide when y is 0 or equals x, so Out may get the same point twice.
        plot(wrap_add(cx, x), wrap_add(cy, y));
        plot(wrap_sub(cx, x), wrap_add(cy, y));
        plot(wrap_add(cx, x), wrap_sub(cy, y));
        plot(wrap_sub(cx, x), wrap_sub(cy, y));
        plot(wrap_add(cx, y), wrap_add(cy, x));
        plot(wrap_sub(cx, y), wrap_add(cy, x));
        plot(wrap_add(cx, y), wrap_sub(cy, x));
        plot(wrap_sub(cx, y), wrap_sub(cy, x));
    });
}

template <class Out>
void solid_circle(Out& out, std::int32_t cx, std::int32_t cy, std::uint32_t radius) {
    auto span = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        out.line(clamp_coordinate(x1), clamp_coordinate(y1), clamp_coordinate(x2), clamp_coordinate(y2));
    };
    // Rows can repeat with different widths: at radius 5, the first two steps both span row cy +
    // 5, with half-widths 0 and 1.
    walk_circle(radius, [&](std::int32_t x, std::int32_t y) {
        span(wrap_sub(cx, x), wrap_add(cy, y), wrap_add(cx, x), wrap_add(cy, y));
        span(wrap_sub(cx, y), wrap_add(cy, x), wrap_add(cx, y), wrap_add(cy, x));
        span(wrap_sub(cx, x), wrap_sub(cy, y), wrap_add(cx, x), wrap_sub(cy, y));
        span(wrap_sub(cx, y), wrap_sub(cy, x), wrap_add(cx, y), wrap_sub(cy, x));
    });
}

template <class Out>
void line(Out& out, std::int32_t xs, std::int32_t ys, std::int32_t xe, std::int32_t ye) {
    // Widened first, since two 32-bit ends can lie almost 2^32 apart.
    const std::int64_t dx = std::abs(std::int64_t{xe} - xs);
    const std::int64_t dy = std::abs(std::int64_t{ye} - ys);
    const std::int64_t sx = xe > xs ? 1 : -1;
    const std::int64_t sy = ye > ys ? 1 : -1;
    std::int64_t err = dx - dy;
    std::int64_t x = xs, y = ys;
    for (;;) {
        out.point(clamp_coordinate(x), clamp_coordinate(y));
        if (y == ye && x == xe) return;
        // Both tests use the error from before either move, so one pass can step diagonally. From
        // (0,0) to (3,1) the points are (0,0), (1,0), (2,1), (3,1).
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

template <class Out>
void outline_triangle(Out& out, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t x3, std::int32_t y3) {
    // Direction matters: (0,0) to (2,1) passes through (1,0), but the reverse passes through
    // (1,1).
    line(out, x1, y1, x2, y2);
    line(out, x2, y2, x3, y3);
    line(out, x3, y3, x1, y1);
}

struct Corner { std::int32_t x, y; };

// Widens low..high to take in the edge's crossing with row y, which the caller must keep within
// the edge's rows. A flat edge adds both its ends, which also avoids dividing by zero.
inline void add_crossing(const Corner& s, const Corner& e, std::int64_t y, float& low, float& high) {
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

inline std::int32_t saturate(float v) {
    if (std::isnan(v)) return 0;
    // 2^31 is the first float too large for the cast; -2^31 itself still fits, hence the strict
    // test below.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

template <class Out>
void solid_triangle(Out& out, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t x3, std::int32_t y3) {
    Corner a{x1, y1}, b{x2, y2}, c{x3, y3};
    // Three compare-and-swaps leave a.y <= b.y <= c.y, which the row tests below rely on.
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) {
        std::swap(b, c);
        if (b.y < a.y) std::swap(a, b);
    }
    // A triangle of no height draws nothing, however wide. Past here edge a-c is never flat and
    // crosses each row.
    if (a.y == c.y) return;
    // A 64-bit y lets the loop end when c.y is INT32_MAX.
    for (std::int64_t y = a.y; y <= c.y; ++y) {
        float low = INFINITY, high = -INFINITY;
        add_crossing(a, c, y, low, high);
        // Row b.y takes both short edges, so a flat top or bottom gets its full width.
        if (y <= b.y) add_crossing(a, b, y, low, high);
        if (y >= b.y) add_crossing(b, c, y, low, high);
        const std::int32_t row = clamp_coordinate(y);
        // trunc rounds towards zero and ceil upwards: -2.5 to 2.5 becomes -2 to 3.
        out.line(clamp_coordinate(saturate(std::trunc(low))), row,
                 clamp_coordinate(saturate(std::ceil(high))), row);
    }
}

}  // namespace kovrel::testing::full_walk
