// Placeholder bodies until the family is written: every call gives Null.
#include "interpreter/extensions.h"

namespace kovrel {

// The parameters have no names because the bodies in this family read neither of them. A call
// therefore gives the same default-constructed Value whatever arguments it gets, reports no error
// about their number or kind, and leaves the interpreter and the arguments as they were.
Value builtin_set(Interpreter&, const Args&) { return Value(); }
Value builtin_keys(Interpreter&, const Args&) { return Value(); }
Value builtin_values(Interpreter&, const Args&) { return Value(); }
Value builtin_has(Interpreter&, const Args&) { return Value(); }
Value builtin_remove(Interpreter&, const Args&) { return Value(); }
Value builtin_sort(Interpreter&, const Args&) { return Value(); }
Value builtin_join(Interpreter&, const Args&) { return Value(); }
Value builtin_int(Interpreter&, const Args&) { return Value(); }
Value builtin_float(Interpreter&, const Args&) { return Value(); }
Value builtin_str(Interpreter&, const Args&) { return Value(); }
Value builtin_format(Interpreter&, const Args&) { return Value(); }
Value builtin_ord(Interpreter&, const Args&) { return Value(); }
Value builtin_chr(Interpreter&, const Args&) { return Value(); }
Value builtin_args(Interpreter&, const Args&) { return Value(); }

}  // namespace kovrel
