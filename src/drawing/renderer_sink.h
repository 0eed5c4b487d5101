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
//
// The buffers hold SDL's own point and rectangle types, declared here only: every use of them
// is in renderer_sink.cpp, so that code drawing through the sink reads none of SDL's headers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/raster.h"
#include "drawing/sdl_forward.h"

namespace kovrel {

class RendererSink final : public PixelSink {
public:
    // Items (points and rectangles) buffered before they go to SDL, and queued in SDL before
    // its queue is run.
    static constexpr std::size_t batch_size = 4096;
    static constexpr std::size_t queue_limit = std::size_t{1} << 16;

    RendererSink(const SdlLibrary& sdl, SDL_Renderer* renderer);
    RendererSink(const RendererSink&) = delete;
    RendererSink& operator=(const RendererSink&) = delete;
    ~RendererSink();

    void point(std::int32_t x, std::int32_t y) override;
    void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;

    // The renderer's frame as it is now.
    Frame frame() const;

    // Hands everything buffered to SDL. Called at the end of every shape, before the draw
    // colour can change.
    void submit();

    // A command drawing `items` points or rectangles went into SDL's queue; a command such as
    // a clear counts as one item with `items` 0.
    void queued(std::size_t items);

    // The frame was shown: SDL's queue is empty again.
    void frame_shown() { queued_ = 0; }

private:
    void add(const SDL_Rect& rect);

    const SdlLibrary& sdl_;
    SDL_Renderer* renderer_;
    bool split_rows_;
    std::vector<SDL_Point> points_;
    std::vector<SDL_Rect> rects_;
    std::size_t queued_ = 0;
};

}  // namespace kovrel
