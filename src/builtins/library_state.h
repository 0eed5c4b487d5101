#pragma once
// What the standard library keeps per interpreter: the canvas, the graphics state of the
// window built-ins, the shape drawing and the window extras.
#include <memory>

#include "drawing/canvas.h"
#include "interpreter/interpreter.h"

namespace kovrel {

struct StandardLibraryState final : LibraryState {
    Canvas canvas;
};

[[nodiscard]] std::unique_ptr<LibraryState> make_standard_library_state();

// The canvas of an interpreter made with the standard library (builtin_table.h), the only
// kind whose functions ask for it.
[[nodiscard]] inline Canvas& canvas_of(Interpreter& interp) noexcept {
    return static_cast<StandardLibraryState&>(*interp.library_state).canvas;
}
[[nodiscard]] inline const Canvas& canvas_of(const Interpreter& interp) noexcept {
    return static_cast<const StandardLibraryState&>(*interp.library_state).canvas;
}

}  // namespace kovrel
