#include "headless_sdl.h"

#include "support/fatal.h"

namespace kovrel::fuzzing {

namespace {

std::uint64_t pixels_left = 0;

int spend(std::uint64_t pixels) {
    if (pixels > pixels_left) throw FatalError("step budget exhausted");
    pixels_left -= pixels;
    return 0;
}

// Lines cost their length, so a long line counts like the points it would light.
std::uint64_t line_length(int x1, int y1, int x2, int y2) {
    auto distance = [](int a, int b) {
        return a < b ? std::uint64_t(std::int64_t(b) - a) : std::uint64_t(std::int64_t(a) - b);
    };
    std::uint64_t dx = distance(x1, x2), dy = distance(y1, y2);
    return (dx > dy ? dx : dy) + 1;
}

SdlLibrary make_table() {
    SdlLibrary t{};
    t.Init = [](Uint32) { return 0; };
    t.InitSubSystem = [](Uint32) { return 0; };
    t.QuitSubSystem = [](Uint32) {};
    t.Quit = [] {};
    t.GetError = [] { return ""; };
    t.CreateWindow = [](const char*, int, int, int, int, Uint32) {
        return reinterpret_cast<SDL_Window*>(0x1000);
    };
    t.GetWindowSize = [](SDL_Window*, int* w, int* h) {
        if (w != nullptr) *w = 640;
        if (h != nullptr) *h = 480;
    };
    t.SetWindowIcon = [](SDL_Window*, SDL_Surface*) {};
    t.DestroyWindow = [](SDL_Window*) {};
    t.CreateRenderer = [](SDL_Window*, int, Uint32) { return reinterpret_cast<SDL_Renderer*>(0x2000); };
    t.SetRenderDrawColor = [](SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return 0; };
    t.RenderClear = [](SDL_Renderer*) { return 0; };
    t.RenderDrawPoint = [](SDL_Renderer*, int, int) { return spend(1); };
    t.RenderDrawLine = [](SDL_Renderer*, int x1, int y1, int x2, int y2) {
        return spend(line_length(x1, y1, x2, y2));
    };
    t.RenderDrawRect = [](SDL_Renderer*, const SDL_Rect*) { return spend(1); };
    t.RenderFillRect = [](SDL_Renderer*, const SDL_Rect*) { return spend(1); };
    t.RenderPresent = [](SDL_Renderer*) {};
    t.DestroyRenderer = [](SDL_Renderer*) {};
    t.PollEvent = [](SDL_Event*) { return 0; };
    t.CreateRGBSurfaceFrom = [](void*, int, int, int, int, Uint32, Uint32, Uint32, Uint32) {
        return static_cast<SDL_Surface*>(nullptr);
    };
    t.FreeSurface = [](SDL_Surface*) {};
    t.RenderReadPixels = [](SDL_Renderer*, const SDL_Rect*, Uint32, void*, int) { return -1; };
    t.GetRenderDrawColor = [](SDL_Renderer*, Uint8*, Uint8*, Uint8*, Uint8*) { return -1; };
    t.GetWindowTitle = [](SDL_Window*) { return "Kovrel"; };
    t.PushEvent = [](SDL_Event*) { return -1; };
    return t;
}

}  // namespace

const SdlLibrary& headless_sdl() {
    static const SdlLibrary table = make_table();
    return table;
}

void reset_pixel_budget(std::uint64_t pixels) { pixels_left = pixels; }

}  // namespace kovrel::fuzzing
