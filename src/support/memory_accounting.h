#pragma once
// What the allocator (allocator.cpp) and the budget policy (memory_budget.cpp) share: the
// count of bytes in use and the budget as the allocator's fast path sees it. Nothing else
// reads these; the rest of the program asks memory_budget.h.
#include <atomic>
#include <cstddef>

#include "support/memory_budget.h"

namespace kovrel::detail {

// Bytes allocated through operator new and not yet released.
extern std::atomic<std::size_t> in_use;
// The limit the small-block fast path checks against (allocation_limit's last answer); 0
// until first asked.
extern std::atomic<std::size_t> known_limit;
// Both are defined in allocator.cpp: the budget's functions then need the allocator's object
// file, so that no program links the one without the other (and a sanitizer's replacement
// operator new, linked before the library, cannot take the allocator's place).
// How many UnlimitedAllocationScopes are alive on this thread.
inline constinit thread_local int unlimited_depth = 0;

// A plain load and store rather than an atomic add: only one thread allocates at a time (the
// front end waits while the interpreter thread runs), and a locked add on every allocation
// costs more than the count is worth. The atomic keeps the access itself well defined.
inline void add_in_use(std::size_t delta) noexcept {
    in_use.store(in_use.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// The budget an allocation of `size` bytes is checked against (memory_budget.cpp): the
// budget in force, or the least budget while that covers what is in use and `size`.
std::size_t allocation_limit(std::size_t size) noexcept;
// Whether `size` more bytes stay within the budget; always inside an UnlimitedAllocationScope.
inline bool within_budget(std::size_t size) noexcept {
    if (unlimited_depth != 0) return true;
    const std::size_t limit = allocation_limit(size);
    const std::size_t used = in_use.load(std::memory_order_relaxed);
    return size <= limit && used <= limit - size;
}

}  // namespace kovrel::detail
