#pragma once
// Finding one text inside another in time linear in their lengths, whatever they hold.
// std::string_view::find compares the needle at every position, so a needle that nearly
// matches everywhere ("aaa...ab" in "aaa...a") costs text length times needle length;
// glibc's memmem bounds that (two-way for long needles, a pair filter with a bounded
// compare for short ones). A long search is cut into windows, and a pending interrupt
// (Ctrl-C in the interactive loop) is honoured between them.
#include <cstddef>
#include <string_view>

namespace kovrel {

// Bytes of text searched between two looks at the interrupt flag (at least; a window is
// also never shorter than four needles, so that setting up a search stays a small part).
inline constexpr std::size_t search_window_bytes = std::size_t{4} << 20;

// Position of the first occurrence of `needle` in `text` at or after `from`, or npos. An
// empty needle is found at `from` (when from <= text.size()). Throws
// FatalError("interrupted") when an interrupt is pending between windows.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace kovrel
