#include "support/text_search.h"

#include <cstring>

#include "support/interrupt.h"

namespace kovrel {

std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    if (needle.size() > text.size() - from) return std::string_view::npos;
    const std::size_t window = needle.size() * 4 > search_window_bytes ? needle.size() * 4 : search_window_bytes;
    // Each window ends needle.size() - 1 bytes past the next one's start, so that every
    // occurrence lies whole inside some window.
    for (std::size_t start = from;;) {
        const std::size_t left = text.size() - start;
        const std::size_t span = left - needle.size() < window ? left : window + needle.size() - 1;
        const void* found = memmem(text.data() + start, span, needle.data(), needle.size());
        if (found != nullptr) return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (span == left) return std::string_view::npos;
        start += window;
        poll_interrupt();
    }
}

}  // namespace kovrel
