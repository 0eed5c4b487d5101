#pragma once
// Edit distance for "did you mean" suggestions.
#include <cstddef>
#include <string_view>

namespace kovrel {

// Levenshtein distance (insertions, deletions and substitutions of single bytes), giving up
// once it exceeds `limit`: the result is then limit + 1.
[[nodiscard]] std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace kovrel
