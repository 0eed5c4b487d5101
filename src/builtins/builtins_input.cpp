// The input extensions: key_down, key_pressed, mouse_x, mouse_y, mouse_down, mouse_pressed.
// They read the canvas's InputState, which holds what the last `present` saw. Without a
// window no key or button is down and the mouse has no position.
#include "builtins/extensions.h"
#include "builtins/library_state.h"

namespace kovrel {

namespace {

enum class KeyQuery { Down, Pressed };

Value key_query(Interpreter& interp, const Args& args, KeyQuery query) {
    const Value name = interp.evaluate(*args[0]);
    if (!name.is(ValueKind::String)) return Value();
    const auto key = InputState::key_named(name.as_string());
    if (!key) return Value();
    const Canvas& canvas = canvas_of(interp);
    if (!canvas.has_window()) return Value::boolean(false);
    switch (query) {
        case KeyQuery::Down: return Value::boolean(canvas.input.key_down(*key));
        case KeyQuery::Pressed: return Value::boolean(canvas.input.key_pressed(*key));
    }
    return Value();
}

enum class Axis { X, Y };

// The last position seen, limited to the window: while a button is held SDL goes on
// reporting the mouse beyond the window's edges.
Value mouse_position(const Canvas& canvas, Axis axis) {
    if (!canvas.has_window()) return Value();
    int width = 0, height = 0;
    canvas.window_size(width, height);
    const auto inside = [](int v, int size) { return v < 0 ? 0 : v >= size ? std::max(size - 1, 0) : v; };
    switch (axis) {
        case Axis::X: return Value::integer(inside(canvas.input.mouse_x(), width));
        case Axis::Y: return Value::integer(inside(canvas.input.mouse_y(), height));
    }
    return Value();
}

// The button of mouse_down and mouse_pressed: 1 (left) without an argument; 2 and 3 are
// the middle and right buttons. Anything else: nothing.
std::optional<std::int64_t> button_arg(Interpreter& interp, const Args& args) {
    if (args.empty()) return 1;
    const auto button = to_int_arg(interp.evaluate(*args[0]));
    if (!button || !InputState::is_button(*button)) return std::nullopt;
    return button;
}

}  // namespace

Value builtin_key_down(Interpreter& interp, const Args& args) {
    return key_query(interp, args, KeyQuery::Down);
}

Value builtin_key_pressed(Interpreter& interp, const Args& args) {
    return key_query(interp, args, KeyQuery::Pressed);
}

Value builtin_mouse_x(Interpreter& interp, const Args&) {
    return mouse_position(canvas_of(interp), Axis::X);
}

Value builtin_mouse_y(Interpreter& interp, const Args&) {
    return mouse_position(canvas_of(interp), Axis::Y);
}

Value builtin_mouse_down(Interpreter& interp, const Args& args) {
    const auto button = button_arg(interp, args);
    if (!button) return Value();
    return Value::boolean(canvas_of(interp).has_window() && canvas_of(interp).input.mouse_down(*button));
}

Value builtin_mouse_pressed(Interpreter& interp, const Args& args) {
    const auto button = button_arg(interp, args);
    if (!button) return Value();
    return Value::boolean(canvas_of(interp).has_window() && canvas_of(interp).input.mouse_pressed(*button));
}

}  // namespace kovrel
