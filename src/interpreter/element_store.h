#pragma once
// Storing one element of an Array or a Dict: the StoreElement update of library.h, shared by
// the library function that offers it and by the assignment that stores where the
// variable's container lies.
#include "interpreter/value.h"

namespace kovrel {

// Whether the store applies: an Array with an Integer index from 0 to its length - 1, or a
// Dict with a String key (new or present).
[[nodiscard]] bool accepts_element(const Value& container, const Value& key) noexcept;

// Stores `element` under `key` (accepts_element holds). The container's payload is copied
// first only when something else still holds it.
void store_element(Value& container, const Value& key, Value element);

}  // namespace kovrel
