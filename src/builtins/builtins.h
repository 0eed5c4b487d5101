#pragma once
// Built-in dispatch and the argument conventions every built-in family follows.
//
// A built-in receives its argument expressions unevaluated and evaluates only the ones it
// uses, left to right. Too few arguments yield Null (the type tests: false) with nothing
// evaluated; that check happens once, in call_builtin, from the table of minimum counts.
#include <cstdint>
#include <optional>
#include <vector>

#include "interpreter/interpreter.h"

namespace kovrel {

// The argument expressions of a call, unevaluated.
using Args = exec::ExprList;

// Runs a call node: a built-in when call.builtin is not None, else the user function bound to
// the callee (arguments all evaluated first), else an extension when the name is bound to
// nothing (extensions.h), else Null with no argument evaluated.
[[nodiscard]] Value call_named(Interpreter& interp, const exec::Call& call);

// Runs built-in `id` (not None) on the argument expressions of its call.
[[nodiscard]] Value call_builtin(Interpreter& interp, BuiltinId id, const Args& args);

// Minimum argument count of a built-in.
int builtin_min_args(BuiltinId id);

// A Float truncated toward zero, saturating at the 64-bit limits, NaN -> 0.
std::int64_t saturating_integer(double f) noexcept;
// Inline, so the optional stays in registers: returned from a call, GCC builds it on the
// stack a byte and a word at a time and reads it back whole, which stalls.
// Integer: unchanged; Float: saturating_integer; else not a number.
inline std::optional<std::int64_t> to_int_arg(const Value& v) noexcept {
    if (v.is(ValueKind::Integer)) return v.as_integer();
    if (v.is(ValueKind::Float)) return saturating_integer(v.as_float());
    return std::nullopt;
}
// Float: unchanged; Integer: nearest double; else not a number.
inline std::optional<double> to_float_arg(const Value& v) noexcept {
    if (v.is(ValueKind::Float)) return v.as_float();
    if (v.is(ValueKind::Integer)) return static_cast<double>(v.as_integer());
    return std::nullopt;
}

// One function per built-in, grouped by family (builtins_console.cpp, builtins_strings.cpp,
// builtins_collections.cpp, builtins_types.cpp, builtins_numbers.cpp, builtins_random.cpp,
// builtins_window.cpp, builtins_shapes.cpp). `args` has at least builtin_min_args entries.
using BuiltinFn = Value (*)(Interpreter& interp, const Args& args);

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
