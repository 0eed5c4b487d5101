#pragma once
// Built-ins beyond the 39 of the language: input and drawing extras for games, and a small
// library of everyday operations.
//
// They can never change what a script written without them does: a call reaches an
// extension only when its name is none of the 39 built-ins and is bound to nothing (no
// variable, no function, not even Null) where the call runs, that is, only a call that would
// otherwise have given Null without evaluating anything. A script that defines `keys` keeps
// its own `keys`. Extensions follow the built-ins' conventions (builtins.h): they receive
// their argument expressions unevaluated and evaluate them left to right; too few arguments
// give Null with nothing evaluated.
#include "builtins/builtins.h"

namespace kovrel {

// Window input and frame extras (builtins_input.cpp, builtins_frame.cpp).
Value builtin_key_down(Interpreter&, const Args&);
Value builtin_key_pressed(Interpreter&, const Args&);
Value builtin_mouse_x(Interpreter&, const Args&);
Value builtin_mouse_y(Interpreter&, const Args&);
Value builtin_mouse_down(Interpreter&, const Args&);
Value builtin_mouse_pressed(Interpreter&, const Args&);
Value builtin_time(Interpreter&, const Args&);
Value builtin_frame_rate(Interpreter&, const Args&);
Value builtin_text(Interpreter&, const Args&);
Value builtin_save_frame(Interpreter&, const Args&);

// The small library (builtins_library_collections.cpp, builtins_conversions.cpp,
// builtins_format.cpp, builtins_args.cpp). Each evaluates every argument it uses, left to
// right, before looking at any of them.
Value builtin_set(Interpreter&, const Args&);
Value builtin_keys(Interpreter&, const Args&);
Value builtin_values(Interpreter&, const Args&);
Value builtin_has(Interpreter&, const Args&);
Value builtin_remove(Interpreter&, const Args&);
Value builtin_sort(Interpreter&, const Args&);
Value builtin_join(Interpreter&, const Args&);
Value builtin_int(Interpreter&, const Args&);
Value builtin_float(Interpreter&, const Args&);
Value builtin_str(Interpreter&, const Args&);
Value builtin_format(Interpreter&, const Args&);
Value builtin_ord(Interpreter&, const Args&);
Value builtin_chr(Interpreter&, const Args&);
Value builtin_args(Interpreter&, const Args&);

}  // namespace kovrel
