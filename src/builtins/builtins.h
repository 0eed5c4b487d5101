#pragma once
// The argument conventions every built-in family follows, and the functions of the 39.
//
// A built-in receives its argument expressions unevaluated and evaluates only the ones it
// uses, left to right. Too few arguments yield Null with nothing evaluated; that check
// happens once, where the call is made (interpreter/call.h), from the minimum counts of the
// table (builtin_table.cpp).
#include <cstdint>
#include <optional>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/number_conversion.h"
#include "interpreter/value_display.h"

namespace kovrel {

// The argument expressions of a call, unevaluated.
using Args = exec::ExprList;

// One function per built-in, grouped by family (builtins_console.cpp, builtins_strings.cpp,
// builtins_collections.cpp, builtins_types.cpp, builtins_numbers.cpp, builtins_random.cpp,
// builtins_window.cpp, builtins_shapes.cpp). `args` has at least the table's minimum count of
// entries.
Value builtin_print(Interpreter&, const Args&);
Value builtin_input(Interpreter&, const Args&);
Value builtin_len(Interpreter&, const Args&);
Value builtin_push(Interpreter&, const Args&);
Value builtin_pop(Interpreter&, const Args&);
Value builtin_reverse(Interpreter&, const Args&);
Value builtin_contains(Interpreter&, const Args&);
Value builtin_split(Interpreter&, const Args&);
Value builtin_slice(Interpreter&, const Args&);
Value builtin_upper(Interpreter&, const Args&);
Value builtin_lower(Interpreter&, const Args&);
Value builtin_concat(Interpreter&, const Args&);
Value builtin_typeof(Interpreter&, const Args&);
Value builtin_is_number(Interpreter&, const Args&);
Value builtin_is_string(Interpreter&, const Args&);
Value builtin_is_array(Interpreter&, const Args&);
Value builtin_is_dict(Interpreter&, const Args&);
Value builtin_abs(Interpreter&, const Args&);
Value builtin_sqrt(Interpreter&, const Args&);
Value builtin_pow(Interpreter&, const Args&);
Value builtin_floor(Interpreter&, const Args&);
Value builtin_ceil(Interpreter&, const Args&);
Value builtin_round(Interpreter&, const Args&);
Value builtin_min(Interpreter&, const Args&);
Value builtin_max(Interpreter&, const Args&);
Value builtin_random(Interpreter&, const Args&);
Value builtin_random_range(Interpreter&, const Args&);
Value builtin_window(Interpreter&, const Args&);
Value builtin_present(Interpreter&, const Args&);
Value builtin_is_open(Interpreter&, const Args&);
Value builtin_clear(Interpreter&, const Args&);
Value builtin_window_width(Interpreter&, const Args&);
Value builtin_window_height(Interpreter&, const Args&);
Value builtin_rect(Interpreter&, const Args&);
Value builtin_color(Interpreter&, const Args&);
Value builtin_circle(Interpreter&, const Args&);
Value builtin_triangle(Interpreter&, const Args&);
Value builtin_draw(Interpreter&, const Args&);
Value builtin_fill(Interpreter&, const Args&);

}  // namespace kovrel
