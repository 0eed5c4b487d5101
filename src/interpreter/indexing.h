#pragma once
// `target[index]` on values: an array by an integer in range, a dict by a String key;
// anything else is Null.
#include <cstdint>
#include <vector>

#include "interpreter/dict.h"
#include "interpreter/value.h"

namespace kovrel {

// Element i of an Array's items; Null out of range.
[[nodiscard]] inline Value array_element(const std::vector<Value>& items, std::int64_t i) {
    if (i < 0 || static_cast<std::uint64_t>(i) >= items.size()) return Value();
    return items[static_cast<std::size_t>(i)];
}

[[nodiscard]] inline Value index_value(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer))
        return array_element(target.as_array(), index.as_integer());
    if (target.is(ValueKind::Dict) && index.is(ValueKind::String)) {
        const Value* found = target.as_dict().find(index);
        return found != nullptr ? *found : Value();
    }
    return Value();
}

// index_value for a place that mostly reads arrays (`a[i]`, `a[0]`): everything but an array
// read goes out of line, since the dictionary lookup, inlined, makes every array read save
// and restore registers it does not use.
[[nodiscard, gnu::noinline]] inline Value index_other_than_array(const Value& target, const Value& index) {
    return index_value(target, index);
}
[[nodiscard]] inline Value index_mostly_array(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer))
        return array_element(target.as_array(), index.as_integer());
    return index_other_than_array(target, index);
}

}  // namespace kovrel
