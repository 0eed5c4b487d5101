// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_abs(Interpreter&, const Args&) { return Value(); }
Value builtin_sqrt(Interpreter&, const Args&) { return Value(); }
Value builtin_pow(Interpreter&, const Args&) { return Value(); }
Value builtin_floor(Interpreter&, const Args&) { return Value(); }
Value builtin_ceil(Interpreter&, const Args&) { return Value(); }
Value builtin_round(Interpreter&, const Args&) { return Value(); }
Value builtin_min(Interpreter&, const Args&) { return Value(); }
Value builtin_max(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
