#include "support/memory_budget.h"

#include "support/fatal.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace kovrel {

namespace {
std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> budget_override{0};
thread_local int unlimited_depth = 0;

// A plain load and store rather than an atomic add: only one thread allocates at a time (the
// front end waits while the interpreter thread runs), and a locked add on every allocation
// costs more than the count is worth. The atomic keeps the access itself well defined.
void add_in_use(std::size_t delta) noexcept {
    in_use.store(in_use.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Three quarters of what the machine reports as available when first asked, leaving room
// for the C library, ICU, SDL and the kernel's own needs.
std::size_t default_budget() noexcept {
    static const std::size_t value = [] {
        std::size_t available = 0;
        if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned long long kib = 0;
                if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                    available = static_cast<std::size_t>(kib) * 1024;
                    break;
                }
            }
            std::fclose(f);
        }
        if (available == 0) {
            long pages = sysconf(_SC_AVPHYS_PAGES);
            long page_size = sysconf(_SC_PAGESIZE);
            if (pages > 0 && page_size > 0)
                available = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
        }
        if (available == 0) available = std::size_t{1} << 30;
        return available / 4 * 3;
    }();
    return value;
}

[[noreturn]] void refuse() {
    prepare_stack_for_unwind();
    throw std::bad_alloc();
}

void* allocate(std::size_t size, bool may_throw) {
    if (size == 0) size = 1;
    if (unlimited_depth == 0) {
        std::size_t limit = memory_budget();
        std::size_t used = in_use.load(std::memory_order_relaxed);
        if (size > limit || used > limit - size) {
            if (may_throw) refuse();
            return nullptr;
        }
    }
    void* p = std::malloc(size);
    if (p == nullptr) {
        if (may_throw) refuse();
        return nullptr;
    }
    add_in_use(malloc_usable_size(p));
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    add_in_use(0 - malloc_usable_size(p));
    std::free(p);
}
}  // namespace

std::size_t memory_in_use() noexcept { return in_use.load(std::memory_order_relaxed); }

std::size_t memory_budget() noexcept {
    std::size_t o = budget_override.load(std::memory_order_relaxed);
    return o != 0 ? o : default_budget();
}

void set_memory_budget(std::size_t bytes) noexcept { budget_override.store(bytes, std::memory_order_relaxed); }

UnlimitedAllocationScope::UnlimitedAllocationScope() noexcept { ++unlimited_depth; }
UnlimitedAllocationScope::~UnlimitedAllocationScope() { --unlimited_depth; }

}  // namespace kovrel

// Replacements of the global allocation functions: every C++ allocation goes through the
// budget. Aligned forms are not replaced (nothing here over-aligns).
void* operator new(std::size_t size) { return kovrel::allocate(size, true); }
void* operator new[](std::size_t size) { return kovrel::allocate(size, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return kovrel::allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return kovrel::allocate(size, false); }
void operator delete(void* p) noexcept { kovrel::release(p); }
void operator delete[](void* p) noexcept { kovrel::release(p); }
void operator delete(void* p, std::size_t) noexcept { kovrel::release(p); }
void operator delete[](void* p, std::size_t) noexcept { kovrel::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { kovrel::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { kovrel::release(p); }
