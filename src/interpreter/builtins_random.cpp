// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_random(Interpreter&, const Args&) { return Value(); }
Value builtin_random_range(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
