/*
 * Draws the icon into a plain memory buffer by handing the shared shape rasteriser a sink that
 * writes pixels directly. render_app_icon clears the buffer, then sets a colour on the sink before
 * each group of shapes. Pixels are overwritten without blending, so where shapes overlap the later
 * one shows.
 */
#include "drawing/app_icon.h"

#include <algorithm>

#include "drawing/raster.h"

namespace kovrel {

namespace {

// Paints the rasteriser's pixels into a square buffer; they arrive inside it.
class IconCanvas final : public PixelSink {
public:
    IconCanvas(int size, std::uint32_t* pixels) : size_(size), pixels_(pixels) {}
    void set_color(std::uint32_t argb) { color_ = argb; }

    void point(std::int32_t x, std::int32_t y) override { fill(x, y, 1, 1); }
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        // Rows are packed size_ pixels apart, so pixel (x, y) sits at y * size_ + x. Nothing is
        // clipped here.
        for (int row = y; row < y + h; ++row) std::fill_n(pixels_ + row * size_ + x, w, color_);
    }

private:
    int size_;
    std::uint32_t* pixels_;
    std::uint32_t color_ = 0;
};

}  // namespace

void render_app_icon(int size, std::uint32_t* argb) {
    std::fill(argb, argb + size * size, 0u);
    IconCanvas icon(size, argb);
    const Frame frame = Frame::of_size(size, size);
    auto fill_rect = [&](int x, int y, int w, int h) { kovrel::fill_rect(icon, frame, ClampedRect{x, y, w, h}); };
    // Positions on a 64-unit grid, scaled to the requested size.
    auto at = [size](int units) { return units * size / 64; };

    // Tile with rounded corners.
    icon.set_color(0xFF1D2440);
    // At size 64 this is 10 and last is 63, so the far circles centre on 53. Integer division
    // rounds down: size 16 gives 160 / 16 / 4 = 2.
    const int corner = at(10);
    const int last = size - 1;
    // The two rectangles form a cross that leaves four corner squares empty, which the circles
    // then round off.
    fill_rect(corner, 0, size - 2 * corner, size);
    fill_rect(0, corner, size, size - 2 * corner);
    fill_circle(icon, frame, corner, corner, static_cast<std::uint32_t>(corner));
    fill_circle(icon, frame, last - corner, corner, static_cast<std::uint32_t>(corner));
    fill_circle(icon, frame, corner, last - corner, static_cast<std::uint32_t>(corner));
    fill_circle(icon, frame, last - corner, last - corner, static_cast<std::uint32_t>(corner));

    icon.set_color(0xFFFFC83D);
    fill_rect(at(9), at(38), at(17), at(17));

    icon.set_color(0xFF2EC4B6);
    fill_triangle(icon, frame, at(24), at(55), at(56), at(55), at(40), at(26));

    icon.set_color(0xFFFF8C32);
    fill_circle(icon, frame, at(24), at(23), static_cast<std::uint32_t>(at(14)));
}

}  // namespace kovrel
