#pragma once
// The memory budget. Linux overcommits: an allocation that succeeds can still get the
// process killed later by the kernel. So kovrel counts what it allocates through operator
// new and refuses (std::bad_alloc) an allocation that would take it past a budget: the
// smallest room left by the machine's available memory, the control group's limit and the
// process's address-space and data limits (memory_limits.h). The front end and the
// interactive loop turn the exception into "Error: out of memory".
#include <cstddef>

namespace kovrel {

// Bytes currently allocated through operator new.
std::size_t memory_in_use() noexcept;
// The budget in force. The limits are read when it is first asked for, or when what is in
// use first nears `least_memory_budget`: a short run never reads them (reading them costs
// more than the rest of starting up).
std::size_t memory_budget() noexcept;
// The default budget is never below this, so that reporting an exhausted budget can still
// allocate a line; allocations up to it need no look at the limits.
inline constexpr std::size_t least_memory_budget = std::size_t{4} << 20;
// Whether the budget is at least `bytes`; reads the limits only for more than the least.
bool memory_budget_covers(std::size_t bytes) noexcept;
// What may still be allocated, up to `bytes`: min(bytes, budget - in use). Reads the limits
// only when that could be less than `bytes` under the least budget.
std::size_t memory_left_up_to(std::size_t bytes) noexcept;
// Works the default budget out again from the limits and what the process maps now, if it
// was worked out already: called once the interpreter's stack is mapped, which counts
// against an address-space limit.
void refresh_memory_budget() noexcept;
// Replaces the budget (fuzzing and tests use small ones); 0 restores the default.
void set_memory_budget(std::size_t bytes) noexcept;

// While one of these is alive on a thread, allocations on that thread are never refused
// (code that must not fail halfway, such as releasing a value, may still allocate a little).
class UnlimitedAllocationScope {
public:
    UnlimitedAllocationScope() noexcept;
    ~UnlimitedAllocationScope();
    UnlimitedAllocationScope(const UnlimitedAllocationScope&) = delete;
    UnlimitedAllocationScope& operator=(const UnlimitedAllocationScope&) = delete;
};

}  // namespace kovrel
