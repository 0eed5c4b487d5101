#pragma once
// The graphics state of an interpreter: at most one window for its whole life.
//
// Four fields, all empty or false until `window` succeeds:
//   sdl_handle       keeps SDL initialised; once present, later `window` calls do nothing
//   window_renderer  the window and its renderer, owned together (video subsystem)
//   event_pump       the event queue (events subsystem)
//   window_open      what `is_open` reports; cleared by the close button or Escape
// The three handles are all present or all empty: opening either stores all three or leaves
// everything as it was. window_open is only ever true while they are present and, once
// false, stays false. There is no stored draw colour; every drawing call sets its own.
//
// Teardown (the destructor) releases sdl_handle and the drawing buffers, then destroys the
// renderer and the window and shuts video down, then shuts events down and SDL with it. A
// canvas that never opened a window makes no SDL call at all, and SDL2 is loaded only by
// the first `open`.
#include <cstdint>
#include <optional>
#include <string>

#include "drawing/frame_pacer.h"
#include "drawing/input_state.h"
#include "drawing/renderer_sink.h"
#include "drawing/sdl_forward.h"
#include "drawing/text_renderer.h"

namespace kovrel {

// Proof that SDL was initialised for this canvas. Releasing it calls nothing: SDL stays up
// while the video and events subsystems are in use, and the event queue shuts it down last.
class SdlHandle {
public:
    explicit SdlHandle(const SdlLibrary& sdl) : sdl_(&sdl) {}
    const SdlLibrary& sdl() const { return *sdl_; }

private:
    const SdlLibrary* sdl_;
};

class WindowRenderer {
public:
    WindowRenderer(const SdlLibrary& sdl, SDL_Window* window, SDL_Renderer* renderer)
        : sdl_(&sdl), window_(window), renderer_(renderer) {}
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;
    ~WindowRenderer();  // renderer, window, video subsystem

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    const SdlLibrary* sdl_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
};

class EventPump {
public:
    explicit EventPump(const SdlLibrary& sdl) : sdl_(&sdl) {}
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;
    ~EventPump();  // events subsystem, then SDL itself

private:
    const SdlLibrary* sdl_;
};

struct Canvas {
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    // Creates the window titled "Kovrel" with its renderer and event queue. Returns the
    // failure line for standard error ("Failed to ...: ..."), or nothing on success. Does
    // nothing when sdl_handle is present. On failure every step taken is undone.
    [[nodiscard]] std::optional<std::string> open(std::uint32_t width, std::uint32_t height);

    bool has_window() const { return window_renderer.has_value(); }
    // The loaded library; valid only while a window exists.
    const SdlLibrary& sdl() const { return sdl_handle->sdl(); }

    // Waits for the frame's time when pacing, shows the frame and reads all pending events
    // into `input`; quit and Escape clear window_open.
    void present();
    // Sets the renderer's draw colour, opaque. SDL refusing it ends the run (FatalError
    // with SDL's text). Requires a window.
    void set_draw_color(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Paints the whole frame black; SDL refusing ends the run. Requires a window.
    void clear_frame();

    // The window's size as SDL reports it. Requires a window.
    void window_size(int& width, int& height) const;
    // The size of the frame drawn into; false when SDL cannot tell. Requires a window.
    [[nodiscard]] bool frame_size(int& width, int& height) const;
    // Copies the whole frame into `pixels` as 0xAARRGGBB, rows `width` pixels apart (the
    // caller sizes it from window_size or frame_size). False with `error` set to SDL's text
    // when SDL refuses. Requires a window.
    [[nodiscard]] bool read_frame(int width, std::uint32_t* pixels, std::string& error) const;

    // Where shapes go: batches for the renderer, run into the frame before it is shown.
    // Requires a window.
    RendererSink& sink() { return *renderer_sink; }

    // Entry points to use instead of loading SDL2 (tests substitute a recording fake).
    const SdlLibrary* library = nullptr;

    std::optional<SdlHandle> sdl_handle;
    std::optional<WindowRenderer> window_renderer;
    std::optional<EventPump> event_pump;
    bool window_open = false;

    // Keys and mouse as the last present saw them, the frame pacing that present keeps,
    // and the fonts of text drawn so far.
    InputState input;
    FramePacer pacer;
    TextRenderer text;
    // Present exactly while window_renderer is; makes no SDL call of its own when released.
    std::optional<RendererSink> renderer_sink;
};

}  // namespace kovrel
