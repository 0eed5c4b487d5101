#pragma once
// `target[index]` on values: an array by an integer in range, a dict by a String key;
// anything else is Null.
#include <cstdint>
#include <vector>

#include "interpreter/dict.h"
#include "interpreter/value.h"

namespace kovrel {

[[nodiscard]] inline Value index_value(const Value& target, const Value& index) {
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer)) {
        const std::vector<Value>& items = target.as_array();
        const std::int64_t i = index.as_integer();
        if (i < 0 || static_cast<std::uint64_t>(i) >= items.size()) return Value();
        return items[static_cast<std::size_t>(i)];
    }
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
    if (target.is(ValueKind::Array) && index.is(ValueKind::Integer)) {
        const std::vector<Value>& items = target.as_array();
        const std::int64_t i = index.as_integer();
        if (i < 0 || static_cast<std::uint64_t>(i) >= items.size()) return Value();
        return items[static_cast<std::size_t>(i)];
    }
    return index_other_than_array(target, index);
}

}  // namespace kovrel
