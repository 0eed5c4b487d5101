#pragma once
// Helpers of the string built-ins that the interpreter's assignment fast paths reuse.
#include <cstddef>
#include <vector>

#include "interpreter/value.h"

namespace kovrel {

// The display texts of `values` joined with no separator: what concat gives for these
// arguments. When the first value is a String held by nothing else, the result is built
// in it, so `s = concat(s, x)` can append in place once the variable has let go of `s`.
[[nodiscard]] Value concat_values(std::vector<Value> values);
// The same over `count` values in place; they are left moved from or unchanged.
[[nodiscard]] Value concat_values(Value* values, std::size_t count);

}  // namespace kovrel
