#pragma once
// Pixel algorithms for rectangles, circles and triangles, and the coordinate limits every
// drawing call obeys.
//
// The algorithms do not know about SDL: they hand single points and filled rectangles (a
// row of a filled shape is a rectangle one pixel high) to a PixelSink. The window passes a
// sink that batches them for the renderer; tests pass one that records pixels.
//
// Every shape is defined on the whole 32-bit plane: circle steps wrap in signed 32 bits,
// triangle rows cross their edges in single precision (this file is compiled without fused
// multiply-add, which would move row ends by a pixel), and every coordinate is clamped to
// the range below. Only the part of a shape that meets the frame is ever handed to the
// sink, with exactly the pixels the whole shape would colour there, and only that part is
// walked: a shape call costs about the frame's area whatever the shape's size. (Circles of
// radius 2^28 or more are the exception: their steps wrap, so they are walked step by step,
// a second or two at the very most, handing over only what is visible.)
#include <cstdint>

namespace kovrel {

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

// The pixels a drawing call can change: [0, width) x [0, height). Both sizes stay below
// max_coordinate, so a clamped coordinate never lands inside: a frame that large cannot
// exist (SDL refuses surfaces and textures long before), and the bound lets the algorithms
// treat everything clamped as invisible.
struct Frame {
    std::int32_t width = 0, height = 0;

    static constexpr Frame of_size(std::int64_t width, std::int64_t height) noexcept {
        auto limit = [](std::int64_t v) {
            return static_cast<std::int32_t>(v < 0 ? 0 : v >= max_coordinate ? max_coordinate - 1 : v);
        };
        return {limit(width), limit(height)};
    }
    constexpr bool contains(std::int64_t x, std::int64_t y) const noexcept {
        return x >= 0 && x < width && y >= 0 && y < height;
    }
};

// Receives the visible pixels of one shape, in no particular order and possibly more than
// once; every pixel handed over lies inside the frame.
class PixelSink {
public:
    virtual void point(std::int32_t x, std::int32_t y) = 0;
    // w, h >= 1.
    virtual void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) = 0;

protected:
    ~PixelSink() = default;
};

// The clamped rectangle, solid or as its one-pixel border: the pixels from (x, y) to
// (x + w - 1, y + h - 1).
void fill_rect(PixelSink& sink, const Frame& frame, const ClampedRect& rect);
void draw_outline_rect(PixelSink& sink, const Frame& frame, const ClampedRect& rect);
// Midpoint circle: eight points per step. A radius of 2^31 or more draws nothing.
void draw_outline_circle(PixelSink& sink, const Frame& frame, std::int32_t cx, std::int32_t cy,
                         std::uint32_t radius);
// The same steps, four horizontal lines per step.
void fill_circle(PixelSink& sink, const Frame& frame, std::int32_t cx, std::int32_t cy,
                 std::uint32_t radius);
// Three Bresenham lines, (1,2), (2,3), (3,1), both ends of each included.
void draw_outline_triangle(PixelSink& sink, const Frame& frame, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3);
// One horizontal line per row from the top corner to the bottom one; nothing when all
// three corners share a row.
void fill_triangle(PixelSink& sink, const Frame& frame, std::int32_t x1, std::int32_t y1,
                   std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3);

}  // namespace kovrel
