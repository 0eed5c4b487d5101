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
// Never less than this, so that reporting an exhausted budget can still allocate a line.
constexpr std::size_t least_budget = std::size_t{4} << 20;

// The smallest room any limit leaves: three quarters of the machine's available memory (room
// for the C library, ICU, SDL and the kernel), the control group's limit less its use, and
// the address-space and data limits less what is mapped (and a reserve).
std::size_t work_out_budget() noexcept {
    std::size_t room = std::min(machine_room(), cgroup_room());
    const std::size_t limited = rlimit_room();
    if (limited != no_limit) room = std::min(room, limited > 2 * mapping_reserve ? limited - mapping_reserve : limited / 2);
    return std::max(room, least_budget);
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

void refresh_memory_budget() noexcept {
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
