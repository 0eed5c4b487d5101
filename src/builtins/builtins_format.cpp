// The `format` extension: a template with placeholders filled from the arguments after it.
//
//   {}      the next argument's display text
//   {:.N}   the next argument, an Integer or a Float, with N decimals (N from 0 to
//           max_fixed_decimals, written in decimal digits)
//   {{ }}   a brace
//
// Every argument is evaluated, left to right, before the template is read. A template that
// is not a String, a brace that starts none of these forms, a placeholder without an
// argument left to fill it, or a `{:.N}` whose argument is not a number makes the result
// Null: a half-filled text would pass the mistake on unseen. Arguments left over are
// ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/extensions.h"
#include "support/number_text.h"

namespace kovrel {

namespace {

// The N of a `{:.N}` whose digits start at text[pos], when it is at most the largest count
// allowed; `pos` is left after the digits.
std::optional<int> read_decimals(std::string_view text, std::size_t& pos) noexcept {
    const std::size_t start = pos;
    int decimals = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        decimals = decimals * 10 + (text[pos] - '0');
        if (decimals > max_fixed_decimals) return std::nullopt;
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return decimals;
}

// `value` with `decimals` digits after the point; false when it is not a number.
bool append_with_decimals(Value& out, const Value& value, int decimals) {
    std::string text;
    if (value.is(ValueKind::Integer)) {
        // Exact: an Integer is not rounded through a double.
        text = std::to_string(value.as_integer());
        if (decimals > 0) {
            text += '.';
            text.append(static_cast<std::size_t>(decimals), '0');
        }
    } else if (value.is(ValueKind::Float)) {
        append_fixed(text, value.as_float(), decimals);
    } else {
        return false;
    }
    out.append_to_string(text);
    return true;
}

// The filled template, or nothing when it cannot be filled (see the top of the file).
std::optional<Value> fill(std::string_view format, const std::vector<Value>& values) {
    Value out = Value::string({}, format.size());
    std::size_t next_value = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t brace = format.find_first_of("{}", pos);
        out.append_to_string(format.substr(pos, brace == std::string_view::npos ? std::string_view::npos : brace - pos));
        if (brace == std::string_view::npos) break;
        pos = brace + 1;
        const char after = pos < format.size() ? format[pos] : '\0';
        if (format[brace] == '}') {  // only `}}` may hold a closing brace
            if (after != '}') return std::nullopt;
            out.append_to_string("}");
            ++pos;
            continue;
        }
        if (after == '{') {
            out.append_to_string("{");
            ++pos;
            continue;
        }
        if (after == '}') {
            if (next_value == values.size()) return std::nullopt;
            append_display_string(out, values[next_value++]);
            ++pos;
            continue;
        }
        // `{:.N}`
        if (format.substr(pos, 2) != ":.") return std::nullopt;
        pos += 2;
        const std::optional<int> decimals = read_decimals(format, pos);
        if (!decimals || pos >= format.size() || format[pos] != '}') return std::nullopt;
        ++pos;
        if (next_value == values.size() || !append_with_decimals(out, values[next_value++], *decimals))
            return std::nullopt;
    }
    return out;
}

}  // namespace

Value builtin_format(Interpreter& interp, const Args& args) {
    const Value format = interp.evaluate(*args[0]);
    std::vector<Value> values;
    values.reserve(args.size() - 1);
    for (std::size_t i = 1; i < args.size(); ++i) values.push_back(interp.evaluate(*args[i]));
    if (!format.is(ValueKind::String)) return Value::null();
    std::optional<Value> filled = fill(format.as_string(), values);
    return filled ? std::move(*filled) : Value::null();
}

}  // namespace kovrel
