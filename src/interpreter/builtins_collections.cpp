// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_len(Interpreter&, const Args&) { return Value(); }
Value builtin_push(Interpreter&, const Args&) { return Value(); }
Value builtin_pop(Interpreter&, const Args&) { return Value(); }
Value builtin_reverse(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
