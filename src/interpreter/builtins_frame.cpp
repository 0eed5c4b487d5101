// Placeholder bodies until the family is written: every call gives Null.
#include "interpreter/extensions.h"

namespace kovrel {

Value builtin_time(Interpreter&, const Args&) { return Value(); }
Value builtin_frame_rate(Interpreter&, const Args&) { return Value(); }
Value builtin_text(Interpreter&, const Args&) { return Value(); }
Value builtin_save_frame(Interpreter&, const Args&) { return Value(); }

}  // namespace kovrel
