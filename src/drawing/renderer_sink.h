#pragma once
// Hands the rasteriser's pixels to an SDL renderer in batches: points through one
// SDL_RenderDrawPoints call, rows and rectangles through one SDL_RenderFillRects call, from
// buffers kept for the life of the window. A failed call is ignored (its error text fetched
// and dropped) and drawing goes on.
//
// SDL keeps every command in its own queue until the frame is shown, outside the memory
// budget; a script that draws without ever presenting would grow it without end. Past
// `queue_limit` items the queue is run into the frame (SDL_RenderFlush), which changes no
// pixel and leaves the queue's memory to be reused.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "drawing/raster.h"
#include "drawing/sdl_library.h"

namespace kovrel {

class RendererSink final : public PixelSink {
public:
    // Items (points and rectangles) buffered before they go to SDL, and queued in SDL before
    // its queue is run.
    static constexpr std::size_t batch_size = 4096;
    static constexpr std::size_t queue_limit = std::size_t{1} << 16;

    RendererSink(const SdlLibrary& sdl, SDL_Renderer* renderer)
        : sdl_(sdl), renderer_(renderer), split_rows_(is_software(sdl, renderer)) {}

    void point(std::int32_t x, std::int32_t y) override {
        if (points_.size() == batch_size) submit();
        points_.push_back({x, y});
    }
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        if (split_rows_ && w > narrow_row && w <= split_row_limit) {
            for (std::int32_t piece = 0; piece < w; piece += narrow_row) {
                add({x + piece, y, std::min(narrow_row, w - piece), h});
            }
            return;
        }
        add({x, y, w, h});
    }

    // The renderer's frame as it is now.
    Frame frame() const {
        int w = 0, h = 0;
        if (sdl_.GetRendererOutputSize(renderer_, &w, &h) != 0) sdl_.GetError();
        return Frame::of_size(w, h);
    }

    // Hands everything buffered to SDL. Called at the end of every shape, before the draw
    // colour can change.
    void submit() {
        if (!points_.empty()) {
            if (sdl_.RenderDrawPoints(renderer_, points_.data(), static_cast<int>(points_.size())) != 0) {
                sdl_.GetError();
            }
            queued(points_.size());
            points_.clear();
        }
        if (!rects_.empty()) {
            if (sdl_.RenderFillRects(renderer_, rects_.data(), static_cast<int>(rects_.size())) != 0) {
                sdl_.GetError();
            }
            queued(rects_.size());
            rects_.clear();
        }
    }

    // A command drawing `items` points or rectangles went into SDL's queue; a command such as
    // a clear counts as one item with `items` 0.
    void queued(std::size_t items) {
        queued_ += items + 1;
        if (queued_ < queue_limit) return;
        if (sdl_.RenderFlush(renderer_) != 0) sdl_.GetError();
        queued_ = 0;
    }

    // The frame was shown: SDL's queue is empty again.
    void frame_shown() { queued_ = 0; }

private:
    // SDL's software renderer fills a row of more than 16 pixels with streaming stores that
    // bypass the cache, several times slower than plain stores for the short rows shapes are
    // made of (180 against 35 ns for 24 pixels; only from about 64 pixels are the streaming
    // stores ahead). Rectangles that wide go as pieces at most 16 pixels wide: the same
    // pixels.
    static constexpr std::int32_t narrow_row = 16;
    static constexpr std::int32_t split_row_limit = 64;

    static bool is_software(const SdlLibrary& sdl, SDL_Renderer* renderer) {
        SDL_RendererInfo info{};
        return sdl.GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }

    void add(const SDL_Rect& rect) {
        if (rects_.size() == batch_size) submit();
        rects_.push_back(rect);
    }

    const SdlLibrary& sdl_;
    SDL_Renderer* renderer_;
    bool split_rows_;
    std::vector<SDL_Point> points_;
    std::vector<SDL_Rect> rects_;
    std::size_t queued_ = 0;
};

}  // namespace kovrel
