// Keys and buttons as the events of the last frame leave them.
#include <gtest/gtest.h>

#include "drawing/input_state.h"
#include "drawing/sdl_library.h"

namespace kovrel {
namespace {

// Feeds hand-built SDL events to an InputState and checks what its queries then report. Each event
// goes in through record, and begin_frame marks where one frame ends and the next starts, so the
// order of these calls decides whether a key counts as newly pressed or merely held. Key names are
// turned into Key values before they are queried.
SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// SDL_Event is a union: type tells the reader that the button member is the one filled in.
SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// EXPECT_TRUE does not stop the test, so an unknown name is reported and Key{0, 0} stands in,
// where dereferencing the empty optional would be undefined.
InputState::Key named(const char* name) {
    const auto k = InputState::key_named(name);
    EXPECT_TRUE(k) << name;
    return k.value_or(InputState::Key{0, 0});
}

TEST(InputState, KeyNames) {
    for (const char* name : {"a", "z", "0", "9", "space", "enter", "escape", "tab", "backspace",
                             "left", "right", "up", "down", "shift", "ctrl", "alt"}) {
        EXPECT_TRUE(InputState::key_named(name)) << name;
    }
    // Names match whole and by case: "space" is known but "Space" is not, and "enter" has no alias
    // "return".
    for (const char* name : {"", "A", "F1", "Space", "aa", "-", "return", "é"}) {
        EXPECT_FALSE(InputState::key_named(name)) << name;
    }
}

TEST(InputState, PressedLastsOneFrameHeldLastsUntilReleased) {
    InputState input;
    input.begin_frame();
    input.record(key(SDL_KEYDOWN, SDLK_a));
    EXPECT_TRUE(input.key_down(named("a")));
    EXPECT_TRUE(input.key_pressed(named("a")));
    EXPECT_FALSE(input.key_down(named("b")));

    input.begin_frame();  // the next frame: still held, no new press
    // SDL sends repeats as further SDL_KEYDOWN events, so only the repeat flag tells this one from
    // a new press.
    input.record(key(SDL_KEYDOWN, SDLK_a, true));  // a key repeat
    EXPECT_TRUE(input.key_down(named("a")));
    EXPECT_FALSE(input.key_pressed(named("a")));

    input.begin_frame();  // down and up within one frame: pressed, not held
    input.record(key(SDL_KEYUP, SDLK_a));
    input.record(key(SDL_KEYDOWN, SDLK_SPACE));
    input.record(key(SDL_KEYUP, SDLK_SPACE));
    EXPECT_FALSE(input.key_down(named("a")));
    EXPECT_FALSE(input.key_down(named("space")));
    EXPECT_TRUE(input.key_pressed(named("space")));
}

TEST(InputState, ModifiersAndEnterStandForBothKeys) {
    InputState input;
    input.record(key(SDL_KEYDOWN, SDLK_RSHIFT));
    input.record(key(SDL_KEYDOWN, SDLK_KP_ENTER));
    input.record(key(SDL_KEYDOWN, SDLK_LCTRL));
    EXPECT_TRUE(input.key_down(named("shift")));
    EXPECT_TRUE(input.key_down(named("enter")));
    EXPECT_TRUE(input.key_down(named("ctrl")));
    EXPECT_FALSE(input.key_down(named("alt")));
    // Both shifts are down when the right one is released; a single flag per name would be cleared
    // here.
    input.record(key(SDL_KEYDOWN, SDLK_LSHIFT));
    input.record(key(SDL_KEYUP, SDLK_RSHIFT));
    EXPECT_TRUE(input.key_down(named("shift"))) << "the left shift is still held";
}

TEST(InputState, MouseButtonsAndPosition) {
    InputState input;
    input.begin_frame();
    // SDL numbers the buttons 1 left, 2 middle, 3 right, hence the 3 in the queries. The position
    // comes from the press itself, with no motion event before it.
    input.record(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40));
    EXPECT_TRUE(input.mouse_down(3));
    EXPECT_TRUE(input.mouse_pressed(3));
    EXPECT_FALSE(input.mouse_down(1));
    EXPECT_EQ(input.mouse_x(), 30);
    EXPECT_EQ(input.mouse_y(), 40);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 7;
    motion.motion.y = 9;
    input.begin_frame();
    input.record(motion);
    input.record(button(SDL_MOUSEBUTTONDOWN, 9, 8, 10));  // an extra button: only the position
    // The press came after the motion, so its 8, 10 replaces 7, 9.
    EXPECT_EQ(input.mouse_x(), 8);
    EXPECT_EQ(input.mouse_y(), 10);
    // Button 3 went down in the earlier frame: begin_frame ended its press but not its hold.
    EXPECT_TRUE(input.mouse_down(3));
    EXPECT_FALSE(input.mouse_pressed(3));
    input.record(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 8, 10));
    EXPECT_FALSE(input.mouse_down(3));
}

}  // namespace
}  // namespace kovrel
