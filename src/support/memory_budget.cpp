// The budget policy: how much the process may allocate, worked out from the limits it runs
// under (memory_limits.h) or set by the caller. allocator.cpp counts and refuses against it.
#include "support/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "support/memory_accounting.h"
#include "support/memory_limits.h"

namespace kovrel {

using detail::in_use;
using detail::known_limit;
using detail::unlimited_depth;

namespace {
std::atomic<std::size_t> budget_override{0};

// Room kept under an address-space or data limit for what gets mapped outside the budget
// later: ICU's and SDL's libraries and data, the C library's own bookkeeping.
constexpr std::size_t mapping_reserve = std::size_t{64} << 20;

// The smallest room any limit leaves: three quarters of the machine's available memory (room
// for the C library, ICU, SDL and the kernel), the control group's limit less its use, and
// the address-space and data limits less what is mapped (and a reserve).
std::size_t work_out_budget() noexcept {
    std::size_t room = std::min(machine_room(), cgroup_room());
    const std::size_t limited = rlimit_room();
    if (limited != no_limit) room = std::min(room, limited > 2 * mapping_reserve ? limited - mapping_reserve : limited / 2);
    return std::max(room, least_memory_budget);
}

std::atomic<std::size_t> worked_out_budget{0};

std::size_t default_budget() noexcept {
    std::size_t value = worked_out_budget.load(std::memory_order_relaxed);
    if (value == 0) {
        value = work_out_budget();
        worked_out_budget.store(value, std::memory_order_relaxed);
    }
    return value;
}

}  // namespace

std::size_t memory_in_use() noexcept { return in_use.load(std::memory_order_relaxed); }

std::size_t memory_budget() noexcept {
    std::size_t o = budget_override.load(std::memory_order_relaxed);
    const std::size_t limit = o != 0 ? o : default_budget();
    known_limit.store(limit, std::memory_order_relaxed);
    return limit;
}

namespace detail {
std::size_t allocation_limit(std::size_t size) noexcept {
    // Until the limits are read, the least budget stands in for the default: it is never
    // more than what they give, so nothing it lets through would have been refused.
    if (budget_override.load(std::memory_order_relaxed) == 0 && worked_out_budget.load(std::memory_order_relaxed) == 0 &&
        size <= least_memory_budget && in_use.load(std::memory_order_relaxed) <= least_memory_budget - size) {
        known_limit.store(least_memory_budget, std::memory_order_relaxed);
        return least_memory_budget;
    }
    return memory_budget();
}
}  // namespace detail

bool memory_budget_covers(std::size_t bytes) noexcept {
    // The default budget is never below the least; a budget set by the caller may be.
    const bool default_budget_covers = budget_override.load(std::memory_order_relaxed) == 0 && bytes <= least_memory_budget;
    return default_budget_covers || bytes <= memory_budget();
}

std::size_t memory_left_up_to(std::size_t bytes) noexcept {
    const std::size_t limit = detail::allocation_limit(bytes);
    const std::size_t used = in_use.load(std::memory_order_relaxed);
    const std::size_t left = limit > used ? limit - used : 0;
    return std::min(bytes, left);
}

void refresh_memory_budget() noexcept {
    if (worked_out_budget.load(std::memory_order_relaxed) == 0) return;  // read when first needed
    worked_out_budget.store(work_out_budget(), std::memory_order_relaxed);
    memory_budget();
}

void set_memory_budget(std::size_t bytes) noexcept {
    budget_override.store(bytes, std::memory_order_relaxed);
    memory_budget();
}

UnlimitedAllocationScope::UnlimitedAllocationScope() noexcept { ++unlimited_depth; }
UnlimitedAllocationScope::~UnlimitedAllocationScope() { --unlimited_depth; }

}  // namespace kovrel
