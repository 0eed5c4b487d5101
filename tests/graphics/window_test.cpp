// The window built-ins on a real SDL2 window under a headless driver.
#include <gtest/gtest.h>

#include "headless_window.h"
#include "drawing/sdl_library.h"

namespace kovrel {
namespace {

std::string shown(const Value& v) { return display_string(v); }

// The tests look at both sides of a window: what the script is told through eval, and the canvas
// behind it, where an empty sdl_handle shows that SDL was not kept loaded.
class Window : public testing::HeadlessWindow {
protected:
    // Queues an event as the window system would.
    void push_event(Uint32 type, SDL_Keycode key = SDLK_UNKNOWN) {
        SDL_Event event{};
        event.type = type;
        // The key fields share their bytes with other event kinds in the SDL_Event union, so they
        // are filled for key events alone.
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            event.key.keysym.sym = key;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        ASSERT_EQ(canvas_of(interp).sdl().PushEvent(&event), 1) << canvas_of(interp).sdl().GetError();
    }
};

TEST_F(Window, BeforeWindowNothingHappens) {
    run("clear()\npresent()");
    EXPECT_EQ(shown(eval("is_open()")), "false");
    EXPECT_EQ(shown(eval("window_width()")), "null");
    EXPECT_EQ(shown(eval("window_height()")), "null");
    EXPECT_EQ(shown(eval("clear()")), "null");
    EXPECT_EQ(shown(eval("present()")), "null");
    EXPECT_FALSE(canvas_of(interp).sdl_handle);
}

TEST_F(Window, OpensOnceWithTitleAndSize) {
    EXPECT_EQ(shown(eval("window(80, 60)")), "null");
    EXPECT_EQ(shown(eval("is_open()")), "true");
    EXPECT_EQ(shown(eval("window_width()")), "80");
    EXPECT_EQ(shown(eval("window_height()")), "60");
    const Canvas& canvas = canvas_of(interp);
    EXPECT_STREQ(canvas.sdl().GetWindowTitle(canvas.window_renderer->window()), "Kovrel");

    // The same pointer after a second window() call shows that the first window was kept, not
    // replaced by one that happens to look alike; its size stays 80 by 60 as well.
    SDL_Window* first = canvas.window_renderer->window();
    run("window(300, 200)");
    EXPECT_EQ(canvas.window_renderer->window(), first);
    EXPECT_EQ(shown(eval("window_width()")), "80");
    EXPECT_EQ(shown(eval("window_height()")), "60");
}

TEST_F(Window, FloatSizesAreTruncated) {
    // 2.9 tells truncation from rounding: rounding would give a width of 3.
    run("window(2.9, 100.2)");
    EXPECT_EQ(shown(eval("window_width()")), "2");
    EXPECT_EQ(shown(eval("window_height()")), "100");
}

TEST_F(Window, WrongArgumentsCreateNothingAndSayNothing) {
    ::testing::internal::CaptureStderr();
    // One argument too few, a string and a null: each is refused silently, unlike a number of the
    // right type that SDL side limits reject, which prints a message.
    run("window(1)\nwindow(\"a\", 100)\nwindow(100, null)");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown(eval("is_open()")), "false");
    EXPECT_FALSE(canvas_of(interp).sdl_handle);
}

TEST_F(Window, TooWideIsRefusedThenALaterCallSucceeds) {
    ::testing::internal::CaptureStderr();
    // The width is taken as an unsigned 32-bit number, so -1 wraps to 4294967295 and is refused as
    // too high. The failed attempt leaves no SDL handle, and the next call starts afresh.
    run("window(-1, 100)");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to create window: Window width (4294967295) is too high.\n");
    EXPECT_EQ(shown(eval("is_open()")), "false");
    EXPECT_FALSE(canvas_of(interp).sdl_handle);

    run("window(64, 48)");
    EXPECT_EQ(shown(eval("is_open()")), "true");
    EXPECT_EQ(shown(eval("window_width()")), "64");
}

TEST_F(Window, CloseButtonAndEscapeClearIsOpen) {
    struct Case { const char* name; Uint32 type; SDL_Keycode key; bool open_after; };
    const Case cases[] = {
        {"close button", SDL_QUIT, SDLK_UNKNOWN, false},
        {"escape", SDL_KEYDOWN, SDLK_ESCAPE, false},
        {"other key", SDL_KEYDOWN, SDLK_q, true},
        {"escape released", SDL_KEYUP, SDLK_ESCAPE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own interpreter, because a cleared window_open is not set again by
        // another window() call.
        Interpreter fresh(standard_library());
        testing::run_script(fresh, "window(32, 32)");
        ASSERT_TRUE(canvas_of(fresh).window_open);
        SDL_Event event{};
        event.type = c.type;
        // Type and key are all that is filled in; for the close button the key is SDLK_UNKNOWN and
        // the type alone decides.
        event.key.keysym.sym = c.key;
        ASSERT_EQ(canvas_of(fresh).sdl().PushEvent(&event), 1);
        EXPECT_TRUE(canvas_of(fresh).window_open) << "events wait for present";
        testing::run_script(fresh, "present()");
        EXPECT_EQ(canvas_of(fresh).window_open, c.open_after);
    }
}

TEST_F(Window, AfterCloseTheWindowKeepsWorking) {
    run("window(32, 24)");
    push_event(SDL_QUIT);
    run("present()");
    EXPECT_EQ(shown(eval("is_open()")), "false");
    // Closing clears the open flag but does not destroy the window, so drawing and size queries go
    // on working.
    EXPECT_TRUE(canvas_of(interp).has_window());

    run("fill(rect(0, 0, 2, 2), color(0, 255, 0))\npresent()");
    // The 2 by 2 rectangle accounts for all 4 lit pixels although the script never called clear(),
    // so a new window has to start black.
    EXPECT_EQ(lit_pixels().size(), 4u);
    EXPECT_EQ(shown(eval("window_width()")), "32");
    // A new window is not opened either.
    run("window(64, 64)");
    EXPECT_EQ(shown(eval("is_open()")), "false");
}

}  // namespace
}  // namespace kovrel
