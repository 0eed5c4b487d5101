#pragma once
// `target[index]` on values: an array by an integer in range, a dict by a String key;
// anything else is Null.
#include <cstdint>
#include <vector>

#include "interpreter/dict.h"
#include "interpreter/value.h"

namespace kovrel {

// What an index that finds nothing reads.
inline constinit const Value null_value{};

// Whether an Array's items have an element i.
[[nodiscard, gnu::always_inline]] inline bool has_element(const std::vector<Value>& items, std::int64_t i) {
    return i >= 0 && static_cast<std::uint64_t>(i) < items.size();
}

// Element i of an Array's items; null_value out of range.
[[nodiscard, gnu::always_inline]] inline const Value& array_element(const std::vector<Value>& items, std::int64_t i) {
    return has_element(items, i) ? items[static_cast<std::size_t>(i)] : null_value;
}

// array_element for any target and index, as a place: null unless they are an Array and an
// Integer. Makes no call, so a routine that reads through it and leaves every other case
// to a general routine needs no registers saved.
[[nodiscard, gnu::always_inline]] inline const Value* array_element_or_none(const Value& target, const Value& index) {
    if (!target.is(ValueKind::Array) || !index.is(ValueKind::Integer)) return nullptr;
    return &array_element(target.as_array(), index.as_integer());
}

// What `target[index]` reads, where it lies: an array's element, a dictionary's value, or
// null_value. Valid until the container or the variable holding it changes.
[[nodiscard]] inline const Value& element_in_place(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer))
        return array_element(target.as_array(), index.as_integer());
    if (target.is(ValueKind::Dict) && index.is(ValueKind::String)) {
        const Value* found = target.as_dict().find(index);
        return found != nullptr ? *found : null_value;
    }
    return null_value;
}

// The same as a value. An array's element is copied from where it lies (no copy of
// null_value in between, which would test its kind again).
[[nodiscard]] inline Value index_value(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer)) {
        const std::vector<Value>& items = target.as_array();
        const std::int64_t i = index.as_integer();
        return has_element(items, i) ? items[static_cast<std::size_t>(i)] : Value();
    }
    return element_in_place(target, index);
}

// element_in_place for a place that mostly reads arrays (`a[i]`, `a[0]`): everything but an array
// read goes out of line, since the dictionary lookup, inlined, makes every array read save
// and restore registers it does not use.
[[nodiscard, gnu::noinline]] inline const Value& element_other_than_array(const Value& target, const Value& index) {
    return element_in_place(target, index);
}
[[nodiscard, gnu::always_inline]] inline const Value& element_mostly_array(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer))
        return array_element(target.as_array(), index.as_integer());
    return element_other_than_array(target, index);
}
[[nodiscard]] inline Value index_mostly_array(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer)) {
        const std::vector<Value>& items = target.as_array();
        const std::int64_t i = index.as_integer();
        return has_element(items, i) ? items[static_cast<std::size_t>(i)] : Value();
    }
    return element_other_than_array(target, index);
}

}  // namespace kovrel
