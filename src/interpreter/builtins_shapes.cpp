// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_rect(Interpreter&, const Args&) { return Value(); }
Value builtin_color(Interpreter&, const Args&) { return Value(); }
Value builtin_circle(Interpreter&, const Args&) { return Value(); }
Value builtin_triangle(Interpreter&, const Args&) { return Value(); }
Value builtin_draw(Interpreter&, const Args&) { return Value(); }
Value builtin_fill(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
