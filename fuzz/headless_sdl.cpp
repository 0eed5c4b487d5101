/*
 * Fills one SdlLibrary table with small functions that take the place of SDL's own, and hands out
 * a reference to it. Window and renderer calls give fixed answers, while the point and rectangle
 * calls check their coordinates and then charge a counter shared by the whole process. A run
 * starts by refilling that counter, and the call that would overdraw it throws.
 */
#include "headless_sdl.h"

#include "drawing/sdl_library.h"
#include "support/fatal.h"

namespace kovrel::fuzzing {

namespace {

// Starts at zero, so drawing before the first reset_pixel_budget throws at once.
std::uint64_t pixels_left = 0;

// Compares before subtracting, so the unsigned counter cannot wrap: with 5 left, a charge of 5
// leaves 0, and a charge of 6 throws with the 5 untouched. The 0 returned is SDL's success code,
// which the drawing entries pass straight on.
int spend(std::uint64_t pixels) {
    if (pixels > pixels_left) throw FatalError("step budget exhausted");
    pixels_left -= pixels;
    return 0;
}

constexpr int frame_width = 640, frame_height = 480;

// The drawing code hands SDL only what lies in the frame (SDL's own arithmetic breaks on
// coordinates near 2^30); anything else is a finding.
void check_in_frame(long long x, long long y, long long w, long long h) {
    // The sums are taken in long long, so x + w cannot overflow for int input. A point at x = 639
    // gives 640 and passes; one at 640 gives 641 and traps.
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > frame_width || y + h > frame_height) {
        __builtin_trap();
    }
}

SdlLibrary make_table() {
    SdlLibrary t{};
    t.SetHint = [](const char*, const char*) { return SDL_TRUE; };
    t.Init = [](Uint32) { return 0; };
    t.InitSubSystem = [](Uint32) { return 0; };
    t.QuitSubSystem = [](Uint32) {};
    t.Quit = [] {};
    t.GetError = [] { return ""; };
    t.CreateWindow = [](const char*, int, int, int, int, Uint32) {
        // A non-null handle reads as success; nothing in this table dereferences it.
        return reinterpret_cast<SDL_Window*>(0x1000);
    };
    t.GetWindowSize = [](SDL_Window*, int* w, int* h) {
        if (w != nullptr) *w = frame_width;
        if (h != nullptr) *h = frame_height;
    };
    t.SetWindowIcon = [](SDL_Window*, SDL_Surface*) {};
    t.DestroyWindow = [](SDL_Window*) {};
    t.CreateRenderer = [](SDL_Window*, int, Uint32) { return reinterpret_cast<SDL_Renderer*>(0x2000); };
    t.SetRenderDrawColor = [](SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return 0; };
    t.RenderClear = [](SDL_Renderer*) { return 0; };
    t.RenderDrawPoints = [](SDL_Renderer*, const SDL_Point* points, int count) {
        for (int i = 0; i < count; ++i) check_in_frame(points[i].x, points[i].y, 1, 1);
        return spend(static_cast<std::uint64_t>(count));
    };
    t.RenderFillRects = [](SDL_Renderer*, const SDL_Rect* rects, int count) {
        for (int i = 0; i < count; ++i) check_in_frame(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
        // A rectangle costs one unit whatever its area, 640 x 480 or 1 x 1.
        return spend(static_cast<std::uint64_t>(count));
    };
    t.RenderFlush = [](SDL_Renderer*) { return 0; };
    t.GetRendererInfo = [](SDL_Renderer*, SDL_RendererInfo* info) {
        *info = SDL_RendererInfo{};
        info->name = "software";
        info->flags = SDL_RENDERER_SOFTWARE;
        return 0;
    };
    t.GetRendererOutputSize = [](SDL_Renderer*, int* w, int* h) {
        *w = frame_width;
        *h = frame_height;
        return 0;
    };
    t.RenderPresent = [](SDL_Renderer*) {};
    t.DestroyRenderer = [](SDL_Renderer*) {};
    t.PollEvent = [](SDL_Event*) { return 0; };
    t.CreateRGBSurfaceFrom = [](void*, int, int, int, int, Uint32, Uint32, Uint32, Uint32) {
        // A bare nullptr would make the lambda return std::nullptr_t, which does not convert to
        // the pointer-returning function type.
        return static_cast<SDL_Surface*>(nullptr);
    };
    t.FreeSurface = [](SDL_Surface*) {};
    t.RenderReadPixels = [](SDL_Renderer*, const SDL_Rect*, Uint32, void*, int) { return -1; };
    t.GetRenderDrawColor = [](SDL_Renderer*, Uint8*, Uint8*, Uint8*, Uint8*) { return -1; };
    t.GetWindowTitle = [](SDL_Window*) { return "Kovrel"; };
    t.PushEvent = [](SDL_Event*) { return -1; };
    // Text is rendered by the real font library and then handed over as a texture, which
    // the stand-in never makes.
    t.CreateTextureFromSurface = [](SDL_Renderer*, SDL_Surface*) { return static_cast<SDL_Texture*>(nullptr); };
    t.RenderCopy = [](SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*) { return -1; };
    t.DestroyTexture = [](SDL_Texture*) {};
    return t;
}

}  // namespace

const SdlLibrary& headless_sdl() {
    static const SdlLibrary table = make_table();
    return table;
}

void reset_pixel_budget(std::uint64_t pixels) { pixels_left = pixels; }

}  // namespace kovrel::fuzzing
