/*
 * Turns SDL events and script key names into the same small slot numbers, so a query is just an
 * array lookup. record sorts events into set_key and set_button, which update two kinds of flags:
 * held, which follows the latest up or down event, and pressed, which lasts until begin_frame.
 * key_named gives scripts the slots to ask about, and slot_of maps SDL's codes to them, so both
 * must agree on the numbering.
 */
#include "drawing/input_state.h"

#include <type_traits>

#include "drawing/sdl_library.h"

namespace kovrel {

static_assert(std::is_same_v<SDL_Keycode, std::int32_t> && std::is_same_v<Uint8, std::uint8_t>,
              "the header names SDL's key and button types by their fixed-width types");

namespace {

// Slots: 0-25 the letters, 26-35 the digits, then the named keys below.
enum Slot : std::uint8_t {
    first_letter = 0,
    first_digit = 26,
    space = 36,
    enter,
    keypad_enter,
    escape,
    tab,
    backspace,
    left,
    right,
    up,
    down,
    left_shift,
    right_shift,
    left_ctrl,
    right_ctrl,
    left_alt,
    right_alt,
    end_of_slots,
};
// Counting on from space at 36, right_alt is 51 and the end is 52. The state arrays are sized by
// slot_count, so a new slot needs that constant raised too.
static_assert(end_of_slots == InputState::slot_count);

struct NamedKey {
    std::string_view name;
    InputState::Key key;
};

// A key with a single slot repeats it, so queries can test both slots without a special case.
constexpr std::array<NamedKey, 12> named_keys = {{
    {"space", {space, space}},
    {"enter", {enter, keypad_enter}},
    {"escape", {escape, escape}},
    {"tab", {tab, tab}},
    {"backspace", {backspace, backspace}},
    {"left", {left, left}},
    {"right", {right, right}},
    {"up", {up, up}},
    {"down", {down, down}},
    {"shift", {left_shift, right_shift}},
    {"ctrl", {left_ctrl, right_ctrl}},
    {"alt", {left_alt, right_alt}},
}};

// The slot of an SDL key code (the key's meaning in the current layout), or nothing for keys
// no script can name.
std::optional<std::uint8_t> slot_of(SDL_Keycode code) {
    // SDL's letter and digit codes are their ASCII values and run without gaps: 'd' is 100 - 97 =
    // slot 3, and '7' is 26 + 7 = slot 33.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<std::uint8_t>(first_letter + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<std::uint8_t>(first_digit + (code - SDLK_0));
    switch (code) {
        case SDLK_SPACE: return space;
        case SDLK_RETURN: return enter;
        case SDLK_KP_ENTER: return keypad_enter;
        case SDLK_ESCAPE: return escape;
        case SDLK_TAB: return tab;
        case SDLK_BACKSPACE: return backspace;
        case SDLK_LEFT: return left;
        case SDLK_RIGHT: return right;
        case SDLK_UP: return up;
        case SDLK_DOWN: return down;
        case SDLK_LSHIFT: return left_shift;
        case SDLK_RSHIFT: return right_shift;
        case SDLK_LCTRL: return left_ctrl;
        case SDLK_RCTRL: return right_ctrl;
        case SDLK_LALT: return left_alt;
        case SDLK_RALT: return right_alt;
        default: return std::nullopt;  // SDL_Keycode is an open set of values
    }
}

}  // namespace

std::optional<InputState::Key> InputState::key_named(std::string_view name) {
    // One-character names are settled here and never reach the table; an upper-case "A" names
    // nothing.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') {
            const auto slot = static_cast<std::uint8_t>(first_letter + (c - 'a'));
            return Key{slot, slot};
        }
        if (c >= '0' && c <= '9') {
            const auto slot = static_cast<std::uint8_t>(first_digit + (c - '0'));
            return Key{slot, slot};
        }
        return std::nullopt;
    }
    for (const NamedKey& entry : named_keys)
        if (entry.name == name) return entry.key;
    return std::nullopt;
}

void InputState::begin_frame() {
    // held_ is left alone, because a key kept down must still count as held in later frames.
    pressed_.fill(false);
    button_pressed_.fill(false);
}

void InputState::set_key(std::int32_t code, bool is_down, bool repeat) {
    const auto slot = slot_of(code);
    if (!slot) return;
    // A tap that goes down and up within one frame ends with held false but pressed true, so the
    // script can still see it.
    held_[*slot] = is_down;
    // A held key's repeats are key-down events too, but no new press.
    if (is_down && !repeat) pressed_[*slot] = true;
}

void InputState::set_button(std::uint8_t button, bool is_down, int x, int y) {
    // The position is taken before the button check, so a click of an extra button still updates
    // the pointer.
    mouse_x_ = x;
    mouse_y_ = y;
    // Keeps the index within 1 to 3; the arrays have four entries.
    if (!is_button(button)) return;
    button_held_[button] = is_down;
    if (is_down) button_pressed_[button] = true;
}

void InputState::record(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            set_key(event.key.keysym.sym, event.type == SDL_KEYDOWN, event.key.repeat != 0);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            set_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN, event.button.x,
                       event.button.y);
            return;
        case SDL_MOUSEMOTION:
            mouse_x_ = event.motion.x;
            mouse_y_ = event.motion.y;
            return;
        default:
            return;  // event types are an open set: the rest mean nothing here
    }
}

}  // namespace kovrel
