// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_contains(Interpreter&, const Args&) { return Value(); }
Value builtin_split(Interpreter&, const Args&) { return Value(); }
Value builtin_slice(Interpreter&, const Args&) { return Value(); }
Value builtin_upper(Interpreter&, const Args&) { return Value(); }
Value builtin_lower(Interpreter&, const Args&) { return Value(); }
Value builtin_concat(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
