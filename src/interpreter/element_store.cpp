/*
 * Tests and performs a store of one element. accepts_element must hold first: store_element checks
 * no index and treats whatever is not an Array as a Dict.
 */
#include "interpreter/element_store.h"

#include <cstdint>
#include <utility>

#include "interpreter/dict.h"

namespace kovrel {

bool accepts_element(const Value& container, const Value& key) noexcept {
    if (container.is(ValueKind::Array) && key.is(ValueKind::Integer)) {
        const std::int64_t i = key.as_integer();
        // With length 3, indices 0 to 2 pass; 3 fails, so a store never appends.
        return i >= 0 && static_cast<std::uint64_t>(i) < container.as_array().size();
    }
    return container.is(ValueKind::Dict) && key.is(ValueKind::String);
}

void store_element(Value& container, const Value& key, Value element) {
    if (container.is(ValueKind::Array)) {
        container.array_mut()[static_cast<std::size_t>(key.as_integer())] = std::move(element);
        return;
    }
    container.dict_mut().set(key, std::move(element));
}

}  // namespace kovrel
