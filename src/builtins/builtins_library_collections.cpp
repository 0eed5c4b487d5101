// The library's collection extensions: set, keys, values, has, remove, sort, join.
//
// Each evaluates every argument it uses, left to right, before looking at any of them, and
// gives Null when they are not what it works on. Arguments arrive as values of their own, so
// a result may be built in the argument's payload: the copy-on-write accessors copy it first
// only when something else (the variable it was read from) still holds it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "builtins/extensions.h"
#include "interpreter/dict.h"
#include "interpreter/element_store.h"

namespace kovrel {

namespace {

// An Array index from 0 to size - 1, as `a[i]` takes it: an Integer, nothing else.
bool is_index_of(const Value& array, const Value& index) noexcept {
    if (!index.is(ValueKind::Integer)) return false;
    const std::int64_t i = index.as_integer();
    return i >= 0 && static_cast<std::uint64_t>(i) < array.as_array().size();
}

// The kind every element of `items` has, when they all have one of the kinds sort orders
// (Integer, Float, String); Null otherwise. An empty array counts as Integers.
ValueKind sortable_kind(const std::vector<Value>& items) noexcept {
    if (items.empty()) return ValueKind::Integer;
    const ValueKind kind = items.front().kind();
    if (kind != ValueKind::Integer && kind != ValueKind::Float && kind != ValueKind::String) return ValueKind::Null;
    for (const Value& item : items)
        if (!item.is(kind)) return ValueKind::Null;
    return kind;
}

// Floats in ascending order with every NaN after every number, so that the order is a strict
// weak one, as sorting requires; NaNs, and 0.0 and -0.0, keep their order among themselves.
bool float_before(double a, double b) noexcept { return a < b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

Value builtin_set(Interpreter& interp, const Args& args) {
    Value container = interp.evaluate(*args[0]);
    const Value key = interp.evaluate(*args[1]);
    Value element = interp.evaluate(*args[2]);
    if (!accepts_element(container, key)) return Value::null();
    store_element(container, key, std::move(element));
    return container;
}

Value builtin_keys(Interpreter& interp, const Args& args) {
    const Value dict = interp.evaluate(*args[0]);
    if (!dict.is(ValueKind::Dict)) return Value::null();
    std::vector<Value> keys;
    keys.reserve(dict.as_dict().size());
    dict.as_dict().for_each([&](const Value& key, const Value&) { keys.push_back(key); });
    return Value::array(std::move(keys));
}

Value builtin_values(Interpreter& interp, const Args& args) {
    const Value dict = interp.evaluate(*args[0]);
    if (!dict.is(ValueKind::Dict)) return Value::null();
    std::vector<Value> values;
    values.reserve(dict.as_dict().size());
    dict.as_dict().for_each([&](const Value&, const Value& value) { values.push_back(value); });
    return Value::array(std::move(values));
}

Value builtin_has(Interpreter& interp, const Args& args) {
    const Value dict = interp.evaluate(*args[0]);
    const Value key = interp.evaluate(*args[1]);
    if (!dict.is(ValueKind::Dict) || !key.is(ValueKind::String)) return Value::null();
    return Value::boolean(dict.as_dict().find(key) != nullptr);
}

// A Dict without the key (unchanged when it has no such key), or an Array without the
// element at an index in range.
Value builtin_remove(Interpreter& interp, const Args& args) {
    Value container = interp.evaluate(*args[0]);
    const Value key = interp.evaluate(*args[1]);
    if (container.is(ValueKind::Array) && is_index_of(container, key)) {
        std::vector<Value>& items = container.array_mut();
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(key.as_integer()));
        return container;
    }
    if (!container.is(ValueKind::Dict) || !key.is(ValueKind::String)) return Value::null();
    const DictMap& source = container.as_dict();
    if (source.find(key) == nullptr) return container;
    // The map never removes an entry in place: the others go into a new one.
    Value result = Value::dict();
    DictMap& kept = result.dict_mut();
    source.for_each([&](const Value& k, const Value& v) {
        if (k.as_string() != key.as_string()) kept.set(k, v);
    });
    return result;
}

Value builtin_sort(Interpreter& interp, const Args& args) {
    Value array = interp.evaluate(*args[0]);
    if (!array.is(ValueKind::Array)) return Value::null();
    const ValueKind kind = sortable_kind(array.as_array());
    if (kind == ValueKind::Null) return Value::null();
    // Sorted in the argument's own payload, copied first if the variable still holds it.
    std::vector<Value>& items = array.array_mut();
    switch (kind) {
        case ValueKind::Integer:
            std::stable_sort(items.begin(), items.end(),
                             [](const Value& a, const Value& b) { return a.as_integer() < b.as_integer(); });
            break;
        case ValueKind::Float:
            std::stable_sort(items.begin(), items.end(),
                             [](const Value& a, const Value& b) { return float_before(a.as_float(), b.as_float()); });
            break;
        case ValueKind::String:
            // string_view compares bytes as unsigned values: byte order, so UTF-8 sorts by code point.
            std::stable_sort(items.begin(), items.end(),
                             [](const Value& a, const Value& b) { return a.as_string() < b.as_string(); });
            break;
        case ValueKind::Boolean:
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Null:
        case ValueKind::Error:
            break;  // sortable_kind gives none of these
    }
    return array;
}

Value builtin_join(Interpreter& interp, const Args& args) {
    const Value array = interp.evaluate(*args[0]);
    const Value separator_value = interp.evaluate(*args[1]);
    if (!array.is(ValueKind::Array)) return Value::null();
    const std::string separator_text =
        separator_value.is(ValueKind::String) ? std::string() : display_string(separator_value);
    const std::string_view separator =
        separator_value.is(ValueKind::String) ? separator_value.as_string() : std::string_view(separator_text);
    const std::vector<Value>& items = array.as_array();

    // Room for the strings and separators, made once; a total beyond what any string can
    // hold saturates and is refused as out of memory when the string is made.
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    auto add = [](std::size_t a, std::size_t b) { return a > most - b ? most : a + b; };
    std::size_t room = 0;
    for (const Value& item : items)
        if (item.is(ValueKind::String)) room = add(room, item.as_string().size());
    if (!items.empty() && !separator.empty()) {
        const std::size_t gaps = items.size() - 1;
        room = gaps > most / separator.size() ? most : add(room, gaps * separator.size());
    }
    Value text = Value::string({}, room);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text.append_to_string(separator);
        append_display_string(text, items[i]);
    }
    return text;
}

}  // namespace kovrel
