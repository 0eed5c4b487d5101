// The library's conversion extensions: int, float, str, ord, chr.
//
// Each takes one argument and gives Null for a value it cannot convert: no conversion
// guesses, wraps or saturates (unlike the number arguments of the drawing built-ins).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "builtins/extensions.h"
#include "support/number_text.h"
#include "support/unicode.h"

namespace kovrel {

namespace {

// Toward zero, when the result is a 64-bit integer: nothing for NaN, the infinities and
// anything at or beyond 2^63 in magnitude (-2^63 itself fits).
std::optional<std::int64_t> float_to_integer(double f) noexcept {
    constexpr double limit = 9223372036854775808.0;  // 2^63, exact as a double
    if (!(f >= -limit && f < limit)) return std::nullopt;  // NaN fails both tests
    return static_cast<std::int64_t>(f);
}

}  // namespace

Value builtin_int(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    if (value.is(ValueKind::Integer)) return value;
    std::optional<std::int64_t> result;  // every other kind converts to nothing
    if (value.is(ValueKind::Float)) result = float_to_integer(value.as_float());
    if (value.is(ValueKind::String)) result = parse_integer_text(value.as_string());
    return result ? Value::integer(*result) : Value::null();
}

Value builtin_float(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    if (value.is(ValueKind::Float)) return value;
    std::optional<double> result;  // every other kind converts to nothing
    if (value.is(ValueKind::Integer)) result = static_cast<double>(value.as_integer());
    if (value.is(ValueKind::String)) result = parse_float_text(value.as_string());
    return result ? Value::floating(*result) : Value::null();
}

Value builtin_str(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    if (value.is(ValueKind::String)) return value;
    return Value::string(display_string(value));
}

// The code point of the first character of a non-empty String.
Value builtin_ord(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    if (!value.is(ValueKind::String) || value.as_string().empty()) return Value::null();
    std::size_t length = 0;
    return Value::integer(decode_utf8(value.as_string(), 0, length));
}

// The one-character String of a Unicode scalar value: 0 to 0x10FFFF without the surrogates.
Value builtin_chr(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    if (!value.is(ValueKind::Integer)) return Value::null();
    const std::int64_t code = value.as_integer();
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Value::null();
    std::string text;
    append_utf8(text, static_cast<char32_t>(code));
    return Value::string(text);
}

}  // namespace kovrel
