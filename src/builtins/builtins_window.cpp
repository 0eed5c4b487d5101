// The window built-ins: window, present, is_open, clear, window_width, window_height.
// All state lives in the interpreter's Canvas; without a window they do nothing (or give
// Null) and say nothing.
#include "builtins/builtins.h"
#include "builtins/library_state.h"
#include "support/output.h"

namespace kovrel {

Value builtin_window(Interpreter& interp, const Args& args) {
    // Both sizes are evaluated before either is tested.
    const auto width = to_int_arg(interp.evaluate(*args[0]));
    const auto height = to_int_arg(interp.evaluate(*args[1]));
    if (!width || !height) return Value();
    const auto failure = canvas_of(interp).open(static_cast<std::uint32_t>(*width),
                                            static_cast<std::uint32_t>(*height));
    if (failure) err_line(*failure);
    return Value();
}

Value builtin_present(Interpreter& interp, const Args&) {
    canvas_of(interp).present();
    return Value();
}

Value builtin_is_open(Interpreter& interp, const Args&) {
    return Value::boolean(canvas_of(interp).window_open);
}

Value builtin_clear(Interpreter& interp, const Args&) {
    if (canvas_of(interp).has_window()) canvas_of(interp).clear_frame();
    return Value();
}

namespace {

struct WindowSize { int width = 0, height = 0; };

std::optional<WindowSize> window_size(const Canvas& canvas) {
    if (!canvas.has_window()) return std::nullopt;
    WindowSize size;
    canvas.window_size(size.width, size.height);
    return size;
}

Value non_negative(int v) { return Value::integer(v < 0 ? 0 : v); }

}  // namespace

Value builtin_window_width(Interpreter& interp, const Args&) {
    const auto size = window_size(canvas_of(interp));
    return size ? non_negative(size->width) : Value();
}

Value builtin_window_height(Interpreter& interp, const Args&) {
    const auto size = window_size(canvas_of(interp));
    return size ? non_negative(size->height) : Value();
}

}  // namespace kovrel
