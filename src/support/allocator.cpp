// The allocator: every C++ allocation of the process goes through operator new and delete
// here, which count it in use and refuse (std::bad_alloc) what would take the process past
// the budget (memory_budget.h).
#include "support/fatal.h"
#include "support/memory_accounting.h"
#include "support/memory_budget.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace kovrel {

namespace detail {
std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> known_limit{0};
}  // namespace detail

namespace {
using detail::add_in_use;
using detail::in_use;
using detail::known_limit;
using detail::within_budget;

[[noreturn]] void refuse() {
    prepare_stack_for_unwind();
    throw std::bad_alloc();
}

// Small blocks. Most allocations of a run are small and short-lived (string payloads,
// dictionary tables, argument lists), and malloc plus malloc_usable_size costs several times
// what the work around them does. Blocks of up to `max_small` bytes therefore come from
// per-thread free lists, one per 16-byte size class, carved out of 64 KiB spans. The spans
// lie in one address range reserved at the first small allocation, so `release` tells a
// small block from a malloc'd one by its address alone, and a table of one byte per span
// gives its size class. A freed block goes onto the freeing thread's list. A small block
// counts its class size against the budget, a large one what malloc reports.
//
// Freed small blocks serve their own class at once; so that memory freed in one class can
// serve another (and resident memory stays near what is live), a thread that needs a fresh
// span while much small memory lies on its free lists first reclaims: it counts its free
// blocks per span, takes every span whose blocks are all free off the lists, hands its pages
// back to the system and keeps the span for any class (see reclaim_locked).
//
// Under AddressSanitizer everything goes to malloc, so the sanitizer sees every block.
#if defined(__SANITIZE_ADDRESS__)
#define KOVREL_SMALL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVREL_SMALL_BLOCKS 0
#endif
#endif
#ifndef KOVREL_SMALL_BLOCKS
#define KOVREL_SMALL_BLOCKS 1
#endif

constexpr std::size_t granule = 16;
constexpr std::size_t max_small = 256;
constexpr std::size_t class_count = max_small / granule;  // class c holds (c + 1) * 16 bytes
constexpr std::size_t span_bytes = std::size_t{64} << 10;

std::size_t size_class(std::size_t size) noexcept { return (size - 1) / granule; }
std::size_t class_bytes(std::size_t c) noexcept { return (c + 1) * granule; }

struct FreeBlock { FreeBlock* next; };

// Per thread: a free list and the unused rest of the current span for each class.
struct SmallCache {
    FreeBlock* free[class_count];
    char* fresh[class_count];
    char* fresh_end[class_count];
};
constinit thread_local SmallCache cache{};

// The reserved range. Written once (under span_mutex) before any block is handed out.
std::atomic<std::uintptr_t> range_base{0};
std::atomic<std::size_t> range_bytes{0};
std::size_t spans_used = 0;            // under span_mutex
unsigned char* span_class = nullptr;  // one byte per span of the range
std::mutex span_mutex;
// Spans whose pages were handed back, ready for any class: a stack of span numbers in an
// array as long as the range has spans (its pages are touched only as it fills).
std::uint32_t* empty_spans = nullptr;  // under span_mutex
std::size_t empty_span_count = 0;      // under span_mutex
// Bytes of large blocks in use, so that the small blocks in use are in_use less these.
std::atomic<std::size_t> large_in_use{0};
// Free small memory (carved spans less small blocks in use) above which the next refill
// reclaims; raised after each reclaim so that reclaiming costs a bounded share of the work.
constexpr std::size_t reclaim_slack = std::size_t{16} << 20;
std::size_t reclaim_above = reclaim_slack;  // under span_mutex

// Reserves the range on first use: address space only, made usable a step at a time.
// Returns false when there is no range (never reserved, or full): callers use malloc.
//
// The range starts on a 2 MiB boundary, is marked for transparent huge pages (past its first
// 2 MiB) and is made writable 2 MiB at a time: a fresh tree of many small blocks then takes
// one page fault per 2 MiB rather than one per 4 KiB, which on a large script costs more than
// building it.
constexpr std::size_t commit_step = std::size_t{2} << 20;
std::size_t spans_committed = 0;       // under span_mutex; spans made writable

bool reserve_range_locked() noexcept {
    if (range_bytes.load(std::memory_order_relaxed) != 0) return true;
    static bool tried = false;
    if (tried) return false;
    tried = true;
    // Under a limit on address space, take at most a sixteenth of it, so the reservation never
    // crowds out the stack or large blocks.
    std::size_t most = std::size_t{64} << 30;
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        most = std::min<std::size_t>(most, static_cast<std::size_t>(space.rlim_cur) / 16 / span_bytes * span_bytes);
    for (std::size_t bytes = most; bytes >= (std::size_t{16} << 20); bytes /= 4) {
        const std::size_t table = bytes / span_bytes;
        void* mapped = mmap(nullptr, bytes + table, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) continue;
        // The range proper begins at the first 2 MiB boundary; the part before it is given
        // back. The span table sits after the range, and is made usable as it fills.
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + commit_step - 1) / commit_step * commit_step;
        if (aligned != start) munmap(mapped, aligned - start);
        span_class = static_cast<unsigned char*>(mapped) + bytes;
        const std::size_t usable = (bytes - (aligned - start)) / span_bytes * span_bytes;
        // Huge pages from the second step on: a short run keeps to small pages and so to the
        // resident memory it needs. The advice is a hint; its failure is harmless.
        madvise(reinterpret_cast<void*>(aligned + commit_step), usable - commit_step, MADV_HUGEPAGE);
        void* stack = mmap(nullptr, table * sizeof(std::uint32_t), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (stack == MAP_FAILED) {
            munmap(reinterpret_cast<void*>(aligned), bytes + table - (aligned - start));
            continue;
        }
        empty_spans = static_cast<std::uint32_t*>(stack);
        range_base.store(aligned, std::memory_order_relaxed);
        range_bytes.store(usable, std::memory_order_relaxed);
        return true;
    }
    return false;
}

// Makes the next step of the range writable; false when that cannot be done.
bool commit_locked(std::size_t spans) noexcept {
    const std::size_t step = std::min(commit_step / span_bytes, spans - spans_committed);
    char* from = reinterpret_cast<char*>(range_base.load(std::memory_order_relaxed)) + spans_committed * span_bytes;
    if (mprotect(from, step * span_bytes, PROT_READ | PROT_WRITE) != 0) return false;
    spans_committed += step;
    return true;
}

char* span_address(std::size_t span) noexcept {
    return reinterpret_cast<char*>(range_base.load(std::memory_order_relaxed)) + span * span_bytes;
}

std::size_t span_of(const void* p) noexcept {
    return (reinterpret_cast<std::uintptr_t>(p) - range_base.load(std::memory_order_relaxed)) / span_bytes;
}

// Whole blocks of class c in a span.
std::size_t blocks_per_span(std::size_t c) noexcept { return span_bytes / class_bytes(c); }

// Small memory carved into spans and not in use as blocks: what lies on free lists (of any
// thread) or in the unused rest of a fresh span.
std::size_t free_small_bytes_locked() noexcept {
    const std::size_t carved = (spans_used - empty_span_count) * span_bytes;
    const std::size_t small_in_use = in_use.load(std::memory_order_relaxed) - large_in_use.load(std::memory_order_relaxed);
    return carved > small_in_use ? carved - small_in_use : 0;
}

// Takes every span all of whose blocks are free on this thread's lists (or unused in its
// fresh spans) off the lists, hands its pages back and stacks it for any class. Blocks a
// span has on another thread's list keep that span in its class: nothing is lost, it is
// only not reclaimed.
void reclaim_locked() noexcept {
    const std::size_t count_bytes = spans_used * sizeof(std::uint32_t);
    void* scratch = mmap(nullptr, count_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (scratch == MAP_FAILED) return;
    auto* free_blocks = static_cast<std::uint32_t*>(scratch);
    for (std::size_t c = 0; c < class_count; ++c) {
        for (FreeBlock* block = cache.free[c]; block != nullptr; block = block->next) ++free_blocks[span_of(block)];
        if (cache.fresh[c] != cache.fresh_end[c])
            free_blocks[span_of(cache.fresh[c])] += static_cast<std::uint32_t>((cache.fresh_end[c] - cache.fresh[c]) / class_bytes(c));
    }
    const auto all_free = [&](const void* p, std::size_t c) { return free_blocks[span_of(p)] == blocks_per_span(c); };
    for (std::size_t c = 0; c < class_count; ++c) {
        FreeBlock** link = &cache.free[c];
        while (FreeBlock* block = *link) {
            if (all_free(block, c)) *link = block->next;
            else link = &block->next;
        }
        if (cache.fresh[c] != cache.fresh_end[c] && all_free(cache.fresh[c], c)) cache.fresh[c] = cache.fresh_end[c] = nullptr;
    }
    for (std::size_t span = 0; span < spans_used; ++span) {
        if (free_blocks[span] == 0 || free_blocks[span] != blocks_per_span(span_class[span])) continue;
        // The pages go back to the system; the span reads as zeros when next used.
        madvise(span_address(span), span_bytes, MADV_DONTNEED);
        empty_spans[empty_span_count++] = static_cast<std::uint32_t>(span);
    }
    munmap(scratch, count_bytes);
    // A reclaim that freed little is not repeated until the free memory has grown by half
    // again: the walk over the free lists stays a bounded share of the allocating done.
    const std::size_t left = free_small_bytes_locked();
    reclaim_above = left + std::max(reclaim_slack, left / 2);
}

// Gives the current thread a fresh span for class c; false when none can be had.
bool refill(std::size_t c) noexcept {
    std::lock_guard<std::mutex> lock(span_mutex);
    if (!reserve_range_locked()) return false;
    if (free_small_bytes_locked() > reclaim_above) reclaim_locked();
    char* span = nullptr;
    if (empty_span_count != 0) {
        const std::size_t reused = empty_spans[--empty_span_count];
        span_class[reused] = static_cast<unsigned char>(c);
        span = span_address(reused);
    } else {
        const std::size_t spans = range_bytes.load(std::memory_order_relaxed) / span_bytes;
        if (spans_used == spans) return false;
        if (spans_used == spans_committed && !commit_locked(spans)) return false;
        span = span_address(spans_used);
        // The table page holding this span's entry becomes usable with the span that needs it.
        const std::size_t page = 4096;
        const auto entry = reinterpret_cast<std::uintptr_t>(span_class + spans_used);
        if (spans_used == 0 || entry % page == 0) {
            void* table_page = reinterpret_cast<void*>(entry / page * page);
            if (mprotect(table_page, page, PROT_READ | PROT_WRITE) != 0) return false;
        }
        span_class[spans_used] = static_cast<unsigned char>(c);
        ++spans_used;
    }
    cache.fresh[c] = span;
    cache.fresh_end[c] = span + blocks_per_span(c) * class_bytes(c);  // whole blocks only
    return true;
}

// Blocks from this size on (a big array's or text's storage) ask for transparent huge pages
// over the whole 2 MiB pages they cover: filling one then takes a page fault per 2 MiB, not per
// 4 KiB (building a 5-million-element array: 52,000 faults -> 3,300, about half the time).
// glibc's tunable glibc.malloc.hugetlb=1 does the same, but only when set before the process
// starts. The advice is a hint; its failure is harmless.
constexpr std::size_t huge_advice_from = 2 * commit_step;

void advise_huge_pages(void* p, std::size_t size) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + commit_step - 1) / commit_step * commit_step;
    const std::uintptr_t last = (start + size) / commit_step * commit_step;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

inline void* backing_allocate(std::size_t size) noexcept { return std::malloc(size); }
inline std::size_t backing_size(void* p) noexcept { return malloc_usable_size(p); }
inline void backing_free(void* p) noexcept { std::free(p); }

void* allocate_large(std::size_t size, bool may_throw) {
    if (!within_budget(size)) {
        if (may_throw) refuse();
        return nullptr;
    }
    void* p = backing_allocate(size);
    if (p == nullptr) {
        if (may_throw) refuse();
        return nullptr;
    }
    if (size >= huge_advice_from) advise_huge_pages(p, size);
    const std::size_t bytes = backing_size(p);
    add_in_use(bytes);
    large_in_use.store(large_in_use.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    return p;
}

// The common case, kept small enough to inline into operator new: a block from the free
// list of its class or the rest of its current span, well within the budget. Null when it
// does not apply.
inline void* allocate_from_free_list(std::size_t size) noexcept {
    if (!KOVREL_SMALL_BLOCKS || size - 1 >= max_small) return nullptr;  // size 0 wraps
    const std::size_t c = size_class(size);
    const std::size_t bytes = class_bytes(c);
    const std::size_t used = in_use.load(std::memory_order_relaxed);
    if (used + bytes > known_limit.load(std::memory_order_relaxed)) return nullptr;
    void* p;
    if (FreeBlock* block = cache.free[c]) {
        cache.free[c] = block->next;
        p = block;
    } else if (cache.fresh[c] != cache.fresh_end[c]) {
        p = cache.fresh[c];
        cache.fresh[c] += bytes;
    } else {
        return nullptr;
    }
    in_use.store(used + bytes, std::memory_order_relaxed);
    return p;
}

void* allocate(std::size_t size, bool may_throw) {
    if (size == 0) size = 1;
    if (known_limit.load(std::memory_order_relaxed) == 0) detail::allocation_limit(size);
    if (!KOVREL_SMALL_BLOCKS || size > max_small) return allocate_large(size, may_throw);
    const std::size_t c = size_class(size);
    const std::size_t bytes = class_bytes(c);
    if (!within_budget(bytes)) {
        if (may_throw) refuse();
        return nullptr;
    }
    void* p;
    if (FreeBlock* block = cache.free[c]) {
        cache.free[c] = block->next;
        p = block;
    } else if (cache.fresh[c] != cache.fresh_end[c] || refill(c)) {
        p = cache.fresh[c];
        cache.fresh[c] += bytes;
    } else {
        return allocate_large(size, may_throw);
    }
    add_in_use(bytes);
    return p;
}

[[gnu::noinline]] void release_large(void* p) noexcept {
    if (p == nullptr) return;
    const std::size_t bytes = backing_size(p);
    add_in_use(0 - bytes);
    large_in_use.store(large_in_use.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
    backing_free(p);
}

inline void release(void* p) noexcept {
    // Null and malloc'd blocks lie outside the range (an empty range holds nothing).
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - range_base.load(std::memory_order_relaxed);
    if (KOVREL_SMALL_BLOCKS && offset < range_bytes.load(std::memory_order_relaxed)) {
        const std::size_t c = span_class[offset / span_bytes];
        auto* block = static_cast<FreeBlock*>(p);
        block->next = cache.free[c];
        cache.free[c] = block;
        add_in_use(0 - class_bytes(c));
        return;
    }
    release_large(p);
}
}  // namespace

}  // namespace kovrel

// Replacements of the global allocation functions: every C++ allocation goes through the
// budget. Aligned forms are not replaced (nothing here over-aligns).
void* operator new(std::size_t size) {
    if (void* p = kovrel::allocate_from_free_list(size)) return p;
    return kovrel::allocate(size, true);
}
void* operator new[](std::size_t size) {
    if (void* p = kovrel::allocate_from_free_list(size)) return p;
    return kovrel::allocate(size, true);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return kovrel::allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return kovrel::allocate(size, false); }
void operator delete(void* p) noexcept { kovrel::release(p); }
void operator delete[](void* p) noexcept { kovrel::release(p); }
void operator delete(void* p, std::size_t) noexcept { kovrel::release(p); }
void operator delete[](void* p, std::size_t) noexcept { kovrel::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { kovrel::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { kovrel::release(p); }
