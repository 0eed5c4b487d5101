#include "support/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "support/unicode.h"

namespace kovrel {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Takes a leading '+' or '-' off `text`; true when it was '-'.
bool take_sign(std::string_view& text) noexcept {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) noexcept {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The parts of an unsigned decimal numeral, when `text` is one as a whole.
struct Numeral {
    std::string_view whole;     // digits before the point
    std::string_view fraction;  // digits after it
    bool exponent_negative = false;
    std::string_view exponent;  // digits of the exponent, empty when there is none
};

std::optional<Numeral> split_numeral(std::string_view text) noexcept {
    Numeral n;
    std::size_t i = 0;
    while (i < text.size() && is_digit(text[i])) ++i;
    n.whole = text.substr(0, i);
    if (i < text.size() && text[i] == '.') {
        const std::size_t start = ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
        n.fraction = text.substr(start, i - start);
    }
    if (n.whole.empty() && n.fraction.empty()) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::string_view rest = text.substr(i + 1);
        n.exponent_negative = take_sign(rest);
        std::size_t digits = 0;
        while (digits < rest.size() && is_digit(rest[digits])) ++digits;
        if (digits == 0) return std::nullopt;
        n.exponent = rest.substr(0, digits);
        i = text.size() - rest.size() + digits;
    }
    if (i != text.size()) return std::nullopt;
    return n;
}

// Whether a numeral the conversion found out of range lies above the largest double (else it
// lies below the smallest): the decimal position of its first non-zero digit, moved by the
// exponent, is positive. Out-of-range numerals are hundreds of places from 0 either way.
bool magnitude_overflows(const Numeral& n) noexcept {
    std::int64_t position = 0;  // of the first non-zero digit: 1 for the units, 0 for tenths...
    const std::size_t leading = n.whole.find_first_not_of('0');
    if (leading != std::string_view::npos) {
        position = static_cast<std::int64_t>(n.whole.size() - leading);
    } else {
        const std::size_t first = n.fraction.find_first_not_of('0');
        if (first == std::string_view::npos) return false;  // zero: cannot be out of range
        position = -static_cast<std::int64_t>(first);
    }
    std::int64_t exponent = 0;
    for (char c : n.exponent) {
        exponent = exponent * 10 + (c - '0');
        if (exponent > 1'000'000'000) break;  // far beyond any double either way
    }
    return (n.exponent_negative ? position - exponent : position + exponent) > 0;
}

}  // namespace

std::optional<std::int64_t> parse_integer_text(std::string_view text) noexcept {
    text = trim_white_space(text);
    const bool negative = take_sign(text);
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^63 for a negative number.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negated in unsigned arithmetic: -2^63 has no positive counterpart.
    return static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
}

std::optional<double> parse_float_text(std::string_view text) noexcept {
    text = trim_white_space(text);
    const bool negative = take_sign(text);
    const double sign = negative ? -1.0 : 1.0;
    if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (equals_ignoring_ascii_case(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    const std::optional<Numeral> numeral = split_numeral(text);
    if (!numeral) return std::nullopt;
    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        magnitude = magnitude_overflows(*numeral) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;  // cannot happen for a checked numeral; kept as a guard
    }
    return sign * magnitude;
}

bool append_non_finite(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

void append_fixed(std::string& out, double value, int decimals) {
    if (append_non_finite(out, value)) return;
    // A sign, 309 digits before the point, the point and the decimals.
    char buffer[1 + 309 + 1 + max_fixed_decimals];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

}  // namespace kovrel
