#pragma once
// Pixel algorithms for circles and triangles, and the coordinate limits every drawing call
// obeys.
//
// The algorithms do not know about SDL: they hand single points and horizontal or
// Bresenham lines to a PixelSink, one call per point or line, in a fixed order. The window
// passes a sink that forwards to the renderer; tests pass one that records pixels. Nothing
// here allocates.
//
// Arithmetic follows the drawing rules exactly: circle steps wrap in signed 32 bits,
// triangle rows cross their edges in single precision (this file is compiled without fused
// multiply-add, which would move row ends by a pixel).
#include <cstdint>

namespace kovrel {

class PixelSink {
public:
    virtual void point(std::int32_t x, std::int32_t y) = 0;
    // Both end points included.
    virtual void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;

protected:
    ~PixelSink() = default;
};

inline constexpr std::int32_t min_coordinate = -1073741824;  // -2^30
inline constexpr std::int32_t max_coordinate = 1073741823;   // 2^30 - 1

constexpr std::int32_t clamp_coordinate(std::int64_t v) noexcept {
    return v < min_coordinate ? min_coordinate : v > max_coordinate ? max_coordinate
                                                                    : static_cast<std::int32_t>(v);
}

// A rectangle's width or height as handed to SDL: 0 becomes 1, huge values stop at 2^30 - 1.
constexpr std::int32_t clamp_extent(std::uint32_t v) noexcept {
    return v == 0 ? 1 : v >= 1073741823u ? 1073741823 : static_cast<std::int32_t>(v);
}

struct ClampedRect { std::int32_t x, y, w, h; };
constexpr ClampedRect clamp_rect(std::int32_t x, std::int32_t y, std::uint32_t w,
                                 std::uint32_t h) noexcept {
    return {clamp_coordinate(x), clamp_coordinate(y), clamp_extent(w), clamp_extent(h)};
}

// Midpoint circle: eight points per step. A radius of 2^31 or more draws nothing.
void draw_outline_circle(PixelSink& sink, std::int32_t cx, std::int32_t cy, std::uint32_t radius);
// The same steps, four horizontal lines per step.
void fill_circle(PixelSink& sink, std::int32_t cx, std::int32_t cy, std::uint32_t radius);
// Three Bresenham lines point by point, (1,2), (2,3), (3,1); corners are plotted twice.
void draw_outline_triangle(PixelSink& sink, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::int32_t x3, std::int32_t y3);
// One horizontal line per row from the top corner to the bottom one; nothing when all
// three corners share a row.
void fill_triangle(PixelSink& sink, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, std::int32_t x3, std::int32_t y3);

}  // namespace kovrel
