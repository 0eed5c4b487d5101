#include "drawing/renderer_sink.h"

#include <algorithm>

#include "drawing/sdl_library.h"

namespace kovrel {

namespace {

// SDL's software renderer fills a row of more than 16 pixels with streaming stores that
// bypass the cache, several times slower than plain stores for the short rows shapes are
// made of (180 against 35 ns for 24 pixels; only from about 64 pixels are the streaming
// stores ahead). Rectangles that wide go as pieces at most 16 pixels wide: the same
// pixels.
constexpr std::int32_t narrow_row = 16;
constexpr std::int32_t split_row_limit = 64;

bool is_software(const SdlLibrary& sdl, SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return sdl.GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

}  // namespace

RendererSink::RendererSink(const SdlLibrary& sdl, SDL_Renderer* renderer)
    : sdl_(sdl), renderer_(renderer), split_rows_(is_software(sdl, renderer)) {}

RendererSink::~RendererSink() = default;

void RendererSink::point(std::int32_t x, std::int32_t y) {
    if (points_.size() == batch_size) submit();
    points_.push_back({x, y});
}

void RendererSink::fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    if (split_rows_ && w > narrow_row && w <= split_row_limit) {
        for (std::int32_t piece = 0; piece < w; piece += narrow_row) {
            add({x + piece, y, std::min(narrow_row, w - piece), h});
        }
        return;
    }
    add({x, y, w, h});
}

Frame RendererSink::frame() const {
    int w = 0, h = 0;
    if (sdl_.GetRendererOutputSize(renderer_, &w, &h) != 0) sdl_.GetError();
    return Frame::of_size(w, h);
}

void RendererSink::submit() {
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

void RendererSink::queued(std::size_t items) {
    queued_ += items + 1;
    if (queued_ < queue_limit) return;
    if (sdl_.RenderFlush(renderer_) != 0) sdl_.GetError();
    queued_ = 0;
}

void RendererSink::add(const SDL_Rect& rect) {
    if (rects_.size() == batch_size) submit();
    rects_.push_back(rect);
}

}  // namespace kovrel
