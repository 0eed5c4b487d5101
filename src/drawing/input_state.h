#pragma once
// The keyboard and mouse as the last `present` saw them.
//
// `present` calls begin_frame() and then hands every event it reads to record(). So between
// two `present` calls every query answers about the events up to the last one, however long
// the script takes to ask, and a test can inject events and call `present` to have them seen.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "drawing/sdl_forward.h"

namespace kovrel {

class InputState {
public:
    // A key a script can name: one physical key, or two (Shift, Ctrl, Alt and Enter stand for
    // both of theirs, left and right or main and keypad).
    struct Key {
        std::uint8_t slot;
        std::uint8_t other_slot;
    };

    // The key named `name` ("a".."z", "0".."9", "space", "enter", ...), or nothing.
    static std::optional<Key> key_named(std::string_view name);

    // Forgets which keys and buttons went down during the previous frame.
    void begin_frame();
    // Takes one event into the state; other events than keys, buttons and motion are ignored.
    void record(const SDL_Event& event);

    bool key_down(Key key) const { return held_[key.slot] || held_[key.other_slot]; }
    bool key_pressed(Key key) const { return pressed_[key.slot] || pressed_[key.other_slot]; }
    // Buttons 1 (left), 2 (middle) and 3 (right); callers check the number first.
    static bool is_button(std::int64_t button) { return button >= 1 && button <= 3; }
    bool mouse_down(std::int64_t button) const { return button_held_[button]; }
    bool mouse_pressed(std::int64_t button) const { return button_pressed_[button]; }
    int mouse_x() const { return mouse_x_; }
    int mouse_y() const { return mouse_y_; }

    static constexpr std::size_t slot_count = 52;

private:
    // `code` is an SDL_Keycode, `button` SDL's button number (Sint32 and Uint8 there).
    void set_key(std::int32_t code, bool down, bool repeat);
    void set_button(std::uint8_t button, bool down, int x, int y);

    std::array<bool, slot_count> held_{};
    std::array<bool, slot_count> pressed_{};
    std::array<bool, 4> button_held_{};     // index 0 unused
    std::array<bool, 4> button_pressed_{};
    int mouse_x_ = 0;
    int mouse_y_ = 0;
};

}  // namespace kovrel
