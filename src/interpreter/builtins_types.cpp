// Placeholder until this family is written: every built-in here yields Null.
#include "interpreter/builtins.h"
namespace kovrel {
Value builtin_typeof(Interpreter&, const Args&) { return Value(); }
Value builtin_is_number(Interpreter&, const Args&) { return Value(); }
Value builtin_is_string(Interpreter&, const Args&) { return Value(); }
Value builtin_is_array(Interpreter&, const Args&) { return Value(); }
Value builtin_is_dict(Interpreter&, const Args&) { return Value(); }
}  // namespace kovrel
