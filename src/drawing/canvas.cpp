/*
 * Owns the life of the SDL window: open builds it step by step, present shows each frame and takes
 * in events, and the destructors take everything down. Every step in open that fails undoes the
 * earlier ones by hand, because the owning members are filled only at the end. After that the
 * members' destructors do the same work, and their order matters, since the event pump also shuts
 * down SDL itself. The remaining methods are thin calls on the renderer and need an open window.
 */
#include "drawing/canvas.h"

#include <climits>
#include <vector>

#include "drawing/app_icon.h"
#include "drawing/sdl_library.h"
#include "support/fatal.h"

namespace kovrel {

WindowRenderer::~WindowRenderer() {
    // The renderer draws into the window, so it goes first. The last call balances the
    // InitSubSystem for video in Canvas::open.
    sdl_->DestroyRenderer(renderer_);
    sdl_->DestroyWindow(window_);
    sdl_->QuitSubSystem(SDL_INIT_VIDEO);
}

EventPump::~EventPump() {
    sdl_->QuitSubSystem(SDL_INIT_EVENTS);
    // This ends SDL as a whole, so everything else that belongs to SDL must already be released.
    sdl_->Quit();
}

Canvas::~Canvas() {
    // Released by hand because the default order, the reverse of declaration, would destroy
    // event_pump before window_renderer, and SDL would be shut down while the renderer and window
    // still existed.
    sdl_handle.reset();
    renderer_sink.reset();
    window_renderer.reset();
    event_pump.reset();
}

namespace {

std::string sdl_error(const SdlLibrary& sdl) {
    const char* text = sdl.GetError();
    return text != nullptr ? text : "";
}

// Undoes SDL_Init and the video subsystem after a later step failed.
void shut_down_video(const SdlLibrary& sdl) {
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    sdl.Quit();
}

// The window icon, drawn by the same code as the installed icon files. A failure only
// leaves the window without an icon.
void set_window_icon(const SdlLibrary& sdl, SDL_Window* window) {
    constexpr int size = 64;
    // The surface borrows this memory instead of copying it, so the vector has to outlive the
    // surface, which is freed before the function returns.
    std::vector<std::uint32_t> pixels(size * size);
    render_app_icon(size, pixels.data());
    // The pitch is in bytes, 64 * 4 = 256, and the masks describe the 0xAARRGGBB layout that
    // render_app_icon writes.
    SDL_Surface* surface = sdl.CreateRGBSurfaceFrom(pixels.data(), size, size, 32, size * 4,
                                                    0x00FF0000, 0x0000FF00, 0x000000FF,
                                                    0xFF000000);
    if (surface == nullptr) return;
    sdl.SetWindowIcon(window, surface);
    sdl.FreeSurface(surface);
}

std::string too_high(const char* what, std::uint32_t value) {
    return std::string("Window ") + what + " (" + std::to_string(value) + ") is too high.";
}

}  // namespace

std::optional<std::string> Canvas::open(std::uint32_t width, std::uint32_t height) {
    if (sdl_handle) return std::nullopt;

    const SdlLibrary* loaded = library;
    if (loaded == nullptr) {
        std::string error;
        loaded = load_sdl_library(error);
        if (loaded == nullptr) return "Failed to initialize SDL2: " + error;
    }
    const SdlLibrary& sdl = *loaded;

    // SDL would otherwise turn SIGINT and SIGTERM into a quit event that only `present`
    // reads: a script busy elsewhere could then no longer be stopped. The hint is read by
    // SDL_Init and cleared again by SDL_Quit.
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Zero starts no optional subsystem; video and events are started separately below, so each
    // can fail with its own message.
    if (sdl.Init(0) != 0) return "Failed to initialize SDL2: " + sdl_error(sdl);

    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // The error text is copied before the cleanup calls, since further SDL calls may replace
        // it.
        std::string message = "Failed to get video subsystem: " + sdl_error(sdl);
        sdl.Quit();
        return message;
    }

    // Sizes SDL cannot take as int are refused before it is asked.
    std::optional<std::string> refusal;
    // A width of 3000000000 exceeds INT_MAX (2147483647) and would turn negative in the cast
    // below. When both sizes are too large, only the width is reported.
    if (width > INT_MAX) {
        refusal = too_high("width", width);
    } else if (height > INT_MAX) {
        refusal = too_high("height", height);
    }
    SDL_Window* window = nullptr;
    if (!refusal) {
        window = sdl.CreateWindow("Kovrel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  static_cast<int>(width), static_cast<int>(height), 0);
        if (window == nullptr) refusal = "SDL error: " + sdl_error(sdl);
    }
    if (refusal) {
        std::string message = "Failed to create window: " + *refusal;
        shut_down_video(sdl);
        return message;
    }

    SDL_Renderer* renderer = sdl.CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        std::string message = "Failed to create canvas: SDL error: " + sdl_error(sdl);
        sdl.DestroyWindow(window);
        shut_down_video(sdl);
        return message;
    }

    // SDL counts subsystem starts, and video already brings up events. This extra start keeps
    // events running after window_renderer has quit video.
    if (sdl.InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::string message = "Failed to create event pump: " + sdl_error(sdl);
        sdl.DestroyRenderer(renderer);
        sdl.DestroyWindow(window);
        shut_down_video(sdl);
        return message;
    }

    set_window_icon(sdl, window);
    // No step below reports a failure, so the handles are stored together and the early returns
    // above leave the canvas unopened.
    sdl_handle.emplace(sdl);
    window_renderer.emplace(sdl, window, renderer);
    renderer_sink.emplace(sdl, renderer);
    event_pump.emplace(sdl);
    window_open = true;
    return std::nullopt;
}

void Canvas::present() {
    if (window_renderer) {
        // Batched shapes reach the renderer before the wait, so the time spent submitting them
        // counts towards the frame's period and does not delay the frame after it.
        renderer_sink->submit();
        pacer.wait();
        sdl().RenderPresent(window_renderer->renderer());
        renderer_sink->frame_shown();
    }
    if (!event_pump) return;
    // Cleared once before the loop, so presses from all events of this frame add up.
    input.begin_frame();
    SDL_Event event;
    while (sdl().PollEvent(&event) != 0) {
        input.record(event);
        const bool quit = event.type == SDL_QUIT;
        const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
        // The loop goes on after a quit, so the rest of the queue still reaches input.
        if (quit || escape) window_open = false;
    }
}

void Canvas::set_draw_color(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (sdl().SetRenderDrawColor(window_renderer->renderer(), r, g, b, 255) != 0) {
        throw FatalError(sdl_error(sdl()));
    }
}

void Canvas::clear_frame() {
    // RenderClear paints with the current draw colour, which stays black afterwards.
    set_draw_color(0, 0, 0);
    if (sdl().RenderClear(window_renderer->renderer()) != 0) {
        throw FatalError("Could not clear: " + sdl_error(sdl()));
    }
    renderer_sink->queued(0);
}

void Canvas::window_size(int& width, int& height) const {
    sdl().GetWindowSize(window_renderer->window(), &width, &height);
}

bool Canvas::frame_size(int& width, int& height) const {
    return sdl().GetRendererOutputSize(window_renderer->renderer(), &width, &height) == 0;
}

bool Canvas::read_frame(int width, std::uint32_t* pixels, std::string& error) const {
    // The null rectangle means the whole frame, and the pitch is in bytes: 800 pixels make 3200.
    if (sdl().RenderReadPixels(window_renderer->renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels,
                               width * 4) == 0)
        return true;
    error = sdl().GetError();
    return false;
}

}  // namespace kovrel
