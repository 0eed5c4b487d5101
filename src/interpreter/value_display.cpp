// Display texts and type names of values: what print, concat, input's prompt, split,
// contains and typeof show.
#include "interpreter/value_display.h"

#include <array>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "interpreter/dict.h"
#include "support/number_text.h"

namespace kovrel {

// ---------------------------------------------------------------------------------------
// Display

namespace {

void append_int(std::string& out, std::int64_t value) {
    IntegerDigits room;
    out += integer_text(value, room);
}

// "Name(a, b, c)": the display of the drawing records.
void append_record(std::string& out, std::string_view name, std::initializer_list<std::int64_t> fields) {
    out += name;
    out += '(';
    bool first = true;
    for (std::int64_t field : fields) {
        if (!first) out += ", ";
        first = false;
        append_int(out, field);
    }
    out += ')';
}

void append_scalar(std::string& out, const Value& value) {
    switch (value.kind()) {
        case ValueKind::Integer:
            append_int(out, value.as_integer());
            return;
        case ValueKind::Float:
            append_float(out, value.as_float());
            return;
        case ValueKind::String:
            out += value.as_string();
            return;
        case ValueKind::Boolean:
            out += value.as_boolean() ? "true" : "false";
            return;
        case ValueKind::Function:
            out += "<function>";
            return;
        case ValueKind::Rect: {
            const RectObject& r = value.as_rect();
            append_record(out, "Rect", {r.x, r.y, r.w, r.h});
            return;
        }
        case ValueKind::Color: {
            ColorRGB c = value.as_color();
            append_record(out, "Color", {c.r, c.g, c.b});
            return;
        }
        case ValueKind::Circle: {
            CircleXYR c = value.as_circle();
            append_record(out, "Circle", {c.x, c.y, c.radius});
            return;
        }
        case ValueKind::Triangle: {
            const TriangleObject& t = value.as_triangle();
            append_record(out, "Triangle", {t.x1, t.y1, t.x2, t.y2, t.x3, t.y3});
            return;
        }
        case ValueKind::Null:
            out += "null";
            return;
        case ValueKind::Error:
            out += "Error: ";
            out += value.as_string();
            return;
        case ValueKind::Array:
        case ValueKind::Dict:
            return;  // containers are walked by append_display_string
    }
}

// One open container in the display walk: the next element or slot to show.
struct DisplayFrame {
    const Value* container;
    std::size_t next;
    bool wrote_entry;
};

}  // namespace

// Walks nested containers with an explicit stack, so any depth displays without
// exhausting the host stack.
void append_display_string(std::string& out, const Value& value) {
    if (!value.is(ValueKind::Array) && !value.is(ValueKind::Dict)) {
        append_scalar(out, value);
        return;
    }
    std::vector<DisplayFrame> open;
    auto enter = [&](const Value& v) {
        if (v.is(ValueKind::Array)) {
            out += '[';
            open.push_back({&v, 0, false});
        } else if (v.is(ValueKind::Dict)) {
            out += '{';
            open.push_back({&v, 0, false});
        } else {
            append_scalar(out, v);
        }
    };
    enter(value);
    while (!open.empty()) {
        DisplayFrame& frame = open.back();
        const Value* child = nullptr;
        if (frame.container->is(ValueKind::Array)) {
            const std::vector<Value>& items = frame.container->as_array();
            if (frame.next < items.size()) {
                if (frame.wrote_entry) out += ", ";
                child = &items[frame.next++];
            }
        } else {
            const DictMap& map = frame.container->as_dict();
            while (frame.next < map.slot_count() && map.key_at(frame.next) == nullptr) ++frame.next;
            if (frame.next < map.slot_count()) {
                if (frame.wrote_entry) out += ", ";
                out += map.key_at(frame.next)->as_string();
                out += ": ";
                child = &map.value_at(frame.next++);
            }
        }
        if (child == nullptr) {
            out += frame.container->is(ValueKind::Array) ? ']' : '}';
            open.pop_back();
            continue;
        }
        frame.wrote_entry = true;
        enter(*child);  // may grow `open`: `frame` is not used after this
    }
}

namespace {
// "00", "01", ... "99": the digits of a number below 100.
constexpr auto digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
}  // namespace

// Written from the end of `room`, two digits a step: no first pass to count the digits, as
// std::to_chars makes (Integers are what scripts print most).
std::string_view integer_text(std::int64_t value, IntegerDigits& room) noexcept {
    char* const end = room.text + sizeof room.text;
    char* p = end;
    const bool negative = value < 0;
    std::uint64_t rest = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    while (rest >= 100) {
        const std::size_t pair = static_cast<std::size_t>(rest % 100) * 2;
        rest /= 100;
        p -= 2;
        std::memcpy(p, digit_pairs.data() + pair, 2);
    }
    if (rest >= 10) {
        p -= 2;
        std::memcpy(p, digit_pairs.data() + rest * 2, 2);
    } else {
        *--p = static_cast<char>('0' + rest);
    }
    if (negative) *--p = '-';
    return {p, static_cast<std::size_t>(end - p)};
}

void append_display_string(Value& out, const Value& value) {
    IntegerDigits room;
    if (const std::optional<std::string_view> text = direct_display_text(value, room)) {
        out.append_to_string(*text);
    } else {
        out.append_to_string(display_string(value));
    }
}

std::string display_string(const Value& value) {
    std::string out;
    append_display_string(out, value);
    return out;
}

// The shortest digits that read back as the same double come from to_chars in scientific
// form ("d.ddde±x"); the decimal point is then placed by hand, so no exponent is ever shown.
void append_float(std::string& out, double value) {
    if (append_non_finite(out, value)) return;
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* p = buffer;
    const char* end = result.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[24];
    std::size_t count = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);

    // Digits before the decimal point; may be zero or negative for magnitudes below one.
    const long before_point = static_cast<long>(exponent) + 1;
    if (before_point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before_point), '0');
        out.append(digits, count);
    } else if (static_cast<std::size_t>(before_point) >= count) {
        out.append(digits, count);
        out.append(static_cast<std::size_t>(before_point) - count, '0');
    } else {
        out.append(digits, static_cast<std::size_t>(before_point));
        out += '.';
        out.append(digits + before_point, count - static_cast<std::size_t>(before_point));
    }
}

Value concat_values(Value* values, std::size_t count) {
    if (count == 0) return Value::string({});
    Value result = std::move(values[0]);
    if (count == 1 && result.is(ValueKind::String)) return result;
    // Appended in place when the first value is a String held by nothing else.
    if (result.is(ValueKind::String) && result.payload_refs() == 1) {
        for (std::size_t i = 1; i < count; ++i) append_display_string(result, values[i]);
        return result;
    }
    // Otherwise Strings and integers are gathered in a buffer on the stack, and the text is
    // copied once into the new payload; anything else, or a longer text, goes to a string.
    char buffer[192];
    std::size_t used = 0;
    std::size_t i = 0;
    const Value* v = &result;
    for (; i < count; v = &values[++i]) {
        if (v->is(ValueKind::String)) {
            const std::string_view text = v->as_string();
            if (text.size() > sizeof buffer - used) break;
            std::memcpy(buffer + used, text.data(), text.size());
            used += text.size();
        } else if (v->is(ValueKind::Integer) && sizeof buffer - used >= sizeof(IntegerDigits)) {
            IntegerDigits room;
            const std::string_view digits = integer_text(v->as_integer(), room);
            std::memcpy(buffer + used, digits.data(), digits.size());
            used += digits.size();
        } else {
            break;
        }
    }
    if (i == count) return Value::string(std::string_view(buffer, used));
    std::size_t size = used;
    for (std::size_t j = i; j < count; ++j) {
        const Value& w = j == 0 ? result : values[j];
        if (w.is(ValueKind::String)) size += w.as_string().size();
    }
    Value text = Value::string(std::string_view(buffer, used), size);
    for (; i < count; ++i) append_display_string(text, i == 0 ? result : values[i]);
    return text;
}

Value concat_values(std::vector<Value> values) { return concat_values(values.data(), values.size()); }

// ---------------------------------------------------------------------------------------
// Type names

std::string_view type_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer: return "number";
        case ValueKind::Float: return "float";
        case ValueKind::String: return "string";
        case ValueKind::Boolean: return "boolean";
        case ValueKind::Array: return "array";
        case ValueKind::Dict: return "dict";
        case ValueKind::Null: return "null";
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Error:
            return "unknown";
    }
    return "unknown";
}

}  // namespace kovrel
