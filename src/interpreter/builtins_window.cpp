// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_window(Interpreter&, const Args&) { return Value(); }
Value builtin_present(Interpreter&, const Args&) { return Value(); }
Value builtin_is_open(Interpreter&, const Args&) { return Value(); }
Value builtin_clear(Interpreter&, const Args&) { return Value(); }
Value builtin_window_width(Interpreter&, const Args&) { return Value(); }
Value builtin_window_height(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
