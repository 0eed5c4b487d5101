#pragma once
// What the process may still allocate, from every limit it is under: the machine's available
// memory, its control group's memory limit, and its address-space and data-size limits. The
// memory budget is the smallest of these, so that allocation is refused with a message before
// the kernel refuses it or the out-of-memory killer ends the process.
#include <cstddef>
#include <string_view>

namespace kovrel {

inline constexpr std::size_t no_limit = ~std::size_t{0};

// Three quarters of MemAvailable (/proc/meminfo, or the C library's count of free pages).
std::size_t machine_room() noexcept;

// The least of limit minus current use over the process's memory control group and its
// ancestors: cgroup v2 (memory.max, memory.current) under `mount_root` or its "unified"
// folder, v1 (memory.limit_in_bytes, memory.usage_in_bytes) under `mount_root`/memory.
// `self_cgroup` is the text of /proc/self/cgroup. no_limit when none is found.
std::size_t cgroup_room(std::string_view self_cgroup, std::string_view mount_root) noexcept;
std::size_t cgroup_room() noexcept;  // of this process, under /sys/fs/cgroup

// RLIMIT_AS less what the process maps (VmSize), and RLIMIT_DATA less its data mappings
// (VmData); the smaller of the two, or no_limit.
std::size_t rlimit_room() noexcept;

// Bytes of address space the process maps now (VmSize); 0 when unknown.
std::size_t mapped_bytes() noexcept;

}  // namespace kovrel
