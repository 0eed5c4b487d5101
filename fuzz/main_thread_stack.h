#pragma once
// Fuzz targets run on libFuzzer's own thread. Starting an interpreter-sized thread for every
// input is what the executable does, but under AddressSanitizer that costs more than the
// input itself, so scripts/fuzz.sh raises the stack limit (ulimit -s) and the targets
// count depth against it here instead. Call once, from LLVMFuzzerInitialize; each input's
// entry point names itself with set_unwind_top, because AddressSanitizer does not clean up
// after a throw from more than 64 MiB down and its stale marks then fail later inputs.
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>

#include "support/stack_guard.h"

namespace kovrel::fuzzing {

inline void use_main_thread_stack() {
    rlimit limit{};
    std::size_t size = std::size_t{8} << 20;
    if (getrlimit(RLIMIT_STACK, &limit) == 0)
        size = limit.rlim_cur == RLIM_INFINITY ? interpreter_stack_bytes : static_cast<std::size_t>(limit.rlim_cur);
    if (size > interpreter_stack_bytes) size = interpreter_stack_bytes;
    // Room below the floor for the sanitizers' reports and the unwinding that follows.
    const std::size_t margin = size / 4 < (std::size_t{16} << 20) ? size / 4 : std::size_t{16} << 20;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // Frames below this one are deeper in the stack still; leave room for libFuzzer's.
    const std::size_t used_by_caller = 256 << 10;
    detail::stack_floor = reinterpret_cast<const char*>(here - (size - margin - used_by_caller));
}

}  // namespace kovrel::fuzzing
