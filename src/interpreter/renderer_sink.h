#pragma once
// Hands the rasteriser's points and lines to an SDL renderer, one call each. A failed call
// is ignored (its error text fetched and dropped) and drawing goes on.
#include "interpreter/raster.h"
#include "interpreter/sdl_library.h"

namespace kovrel {

class RendererSink final : public PixelSink {
public:
    RendererSink(const SdlLibrary& sdl, SDL_Renderer* renderer) : sdl_(sdl), renderer_(renderer) {}

    void point(std::int32_t x, std::int32_t y) override {
        if (sdl_.RenderDrawPoint(renderer_, x, y) != 0) sdl_.GetError();
    }
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        if (sdl_.RenderDrawLine(renderer_, x1, y1, x2, y2) != 0) sdl_.GetError();
    }

private:
    const SdlLibrary& sdl_;
    SDL_Renderer* renderer_;
};

}  // namespace kovrel
