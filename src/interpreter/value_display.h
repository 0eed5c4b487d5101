#pragma once
// How values show as text (value_display.cpp): the display text that print, concat, input's
// prompt, split and contains use, where a String shows as its text without quotes and
// containers show their elements however deeply they nest, and the type names of typeof.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/value.h"

namespace kovrel {

std::string display_string(const Value& value);
// Room for the display text of any Integer.
struct IntegerDigits {
    char text[24];
};
// The display text of the Integer `value` (decimal, '-' when negative), written into `room`.
std::string_view integer_text(std::int64_t value, IntegerDigits& room) noexcept;
// The display text of a String or an Integer with no string built: a view of the String's
// text, or of the digits written into `room`. Empty for every other kind.
inline std::optional<std::string_view> direct_display_text(const Value& value, IntegerDigits& room) noexcept {
    if (value.is(ValueKind::String)) return value.as_string();
    if (value.is(ValueKind::Integer)) return integer_text(value.as_integer(), room);
    return std::nullopt;
}
void append_display_string(std::string& out, const Value& value);
void append_display_string(Value& out, const Value& value);  // `out` holds a String
// Shortest round-trip digits, positional, no exponent ("3", "2.5", "-0", "inf", "NaN").
void append_float(std::string& out, double value);

// The display texts of `values` joined with no separator: what concat gives for these
// arguments. When the first value is a String held by nothing else, the result is built
// in it, so `s = concat(s, x)` can append in place once the variable has let go of `s`.
[[nodiscard]] Value concat_values(std::vector<Value> values);
// The same over `count` values in place; they are left moved from or unchanged.
[[nodiscard]] Value concat_values(Value* values, std::size_t count);

// "number", "float", "string", "boolean", "array", "dict", "null" or "unknown".
std::string_view type_name(ValueKind kind);

}  // namespace kovrel
