// Placeholder bodies until the family is written: every call gives Null.
#include "interpreter/extensions.h"

namespace kovrel {

Value builtin_key_down(Interpreter&, const Args&) { return Value(); }
Value builtin_key_pressed(Interpreter&, const Args&) { return Value(); }
Value builtin_mouse_x(Interpreter&, const Args&) { return Value(); }
Value builtin_mouse_y(Interpreter&, const Args&) { return Value(); }
Value builtin_mouse_down(Interpreter&, const Args&) { return Value(); }
Value builtin_mouse_pressed(Interpreter&, const Args&) { return Value(); }

}  // namespace kovrel
