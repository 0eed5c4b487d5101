#pragma once
// The two conversions of a value to a number that ranges and every library function share.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "interpreter/value.h"

namespace kovrel {

// A Float truncated toward zero, saturating at the 64-bit limits, NaN -> 0.
inline std::int64_t saturating_integer(double f) noexcept {
    if (std::isnan(f)) return 0;
    // 2^63 is exact as a double; anything at or beyond it (either sign) saturates.
    constexpr double limit = 9223372036854775808.0;
    if (f >= limit) return std::numeric_limits<std::int64_t>::max();
    if (f < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}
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

}  // namespace kovrel
