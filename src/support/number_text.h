#pragma once
// Numbers read from text and written with a fixed number of decimals: what the conversion
// built-ins `int` and `float` accept and what `format` writes for `{:.N}`. Independent of the
// C locale: the decimal point is always '.'.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel {

// A whole number written in decimal: optional white space, an optional '+' or '-', one or
// more ASCII digits, optional white space (White_Space, as `input` trims). Nothing if the
// text is anything else or the number lies outside the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parse_integer_text(std::string_view text) noexcept;

// A decimal number: optional white space, an optional sign, at least one digit with at most
// one '.' among them ("5", "5.", ".5", "2.25"), an optional exponent ('e' or 'E', an optional
// sign, digits), optional white space; or "inf", "infinity" or "nan" in any case after the
// optional sign. The nearest double; a magnitude beyond the largest double gives an
// infinity, one below the smallest gives zero, both with the text's sign. Nothing for
// any other text.
[[nodiscard]] std::optional<double> parse_float_text(std::string_view text) noexcept;

// Most decimals `append_fixed` writes: enough to write every double exactly (the smallest
// subnormal has 1074 digits after the point), so a larger count could only add zeros.
inline constexpr int max_fixed_decimals = 1074;

// NaN and the infinities as a Float displays them ("NaN", "inf", "-inf"), appended to `out`;
// false, with nothing appended, for a finite value. The one place these texts are written.
bool append_non_finite(std::string& out, double value);

// `value` in positional notation with exactly `decimals` digits after the point (none and no
// point for 0), rounded from the double's exact value to nearest, ties to even. NaN and the
// infinities are written as a Float displays: "NaN", "inf", "-inf".
// Requires 0 <= decimals <= max_fixed_decimals.
void append_fixed(std::string& out, double value, int decimals);

}  // namespace kovrel
