/*
 * Paints the application icon into the caller's buffer, which must hold size * size ARGB pixels in
 * rows without padding. The picture is a rounded tile with a square, a triangle and a circle on
 * it, painted in that order because each span overwrites what lies under it. The shape routines
 * send their spans to a canvas that clips them to the buffer.
 */
#include "interpreter/app_icon.h"

#include <algorithm>

#include "interpreter/raster.h"

namespace kovrel {

namespace {

// Paints horizontal spans into a square pixel buffer, clipped to it.
class IconCanvas final : public PixelSink {
public:
    IconCanvas(int size, std::uint32_t* pixels) : size_(size), pixels_(pixels) {}
    void set_color(std::uint32_t argb) { color_ = argb; }

    void point(std::int32_t x, std::int32_t y) override { line(x, y, x, y); }
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t) override {
        // The fill algorithms only hand over horizontal lines.
        if (y1 < 0 || y1 >= size_) return;
        // Both ends are inclusive. At size 4 a span from -3 to 5 becomes 0 to 3, and one wholly
        // outside leaves from above to, so nothing is painted.
        const int from = std::max(0, std::min(x1, x2));
        const int to = std::min(size_ - 1, std::max(x1, x2));
        for (int x = from; x <= to; ++x) pixels_[y1 * size_ + x] = color_;
    }
    void fill_rect(int x, int y, int w, int h) {
        for (int row = y; row < y + h; ++row) line(x, row, x + w - 1, row);
    }

private:
    int size_;
    std::uint32_t* pixels_;
    std::uint32_t color_ = 0;
};

}  // namespace

void render_app_icon(int size, std::uint32_t* argb) {
    // Zero is fully transparent, which is what the pixels outside the rounded corners keep.
    std::fill(argb, argb + size * size, 0u);
    IconCanvas icon(size, argb);
    // Positions on a 64-unit grid, scaled to the requested size.
    auto at = [size](int units) { return units * size / 64; };

    // Tile with rounded corners.
    icon.set_color(0xFF1D2440);
    // Scaling multiplies before it divides: at size 32 this is 10 * 32 / 64 = 5, where 32 / 64
    // first would give 0.
    const int corner = at(10);
    const int last = size - 1;
    // The two overlapping bars leave only the four corner squares bare, and the circles round
    // those off.
    icon.fill_rect(corner, 0, size - 2 * corner, size);
    icon.fill_rect(0, corner, size, size - 2 * corner);
    fill_circle(icon, corner, corner, static_cast<std::uint32_t>(corner));
    // Centres on the far sides count from the last pixel: at size 64 this one is at x = 53 and its
    // radius of 10 reaches 63.
    fill_circle(icon, last - corner, corner, static_cast<std::uint32_t>(corner));
    fill_circle(icon, corner, last - corner, static_cast<std::uint32_t>(corner));
    fill_circle(icon, last - corner, last - corner, static_cast<std::uint32_t>(corner));

    icon.set_color(0xFFFFC83D);
    icon.fill_rect(at(9), at(38), at(17), at(17));

    icon.set_color(0xFF2EC4B6);
    fill_triangle(icon, at(24), at(55), at(56), at(55), at(40), at(26));

    icon.set_color(0xFFFF8C32);
    fill_circle(icon, at(24), at(23), static_cast<std::uint32_t>(at(14)));
}

}  // namespace kovrel
