// The replaced operator new and delete: what they count against the budget, when they refuse,
// and that every block comes back whichever form of delete frees it and on whichever thread.
// Under AddressSanitizer every block goes to malloc; the checks that depend on the pool of
// small blocks are skipped there.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "support/memory_budget.h"

#if defined(__SANITIZE_ADDRESS__)
#define KOVREL_TEST_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVREL_TEST_POOL 0
#endif
#endif
#ifndef KOVREL_TEST_POOL
#define KOVREL_TEST_POOL 1
#endif

namespace kovrel {
namespace {

class MemoryBudgetTest : public ::testing::Test {
protected:
    void TearDown() override { set_memory_budget(0); }
};

// Which form of new and delete a case goes through.
enum class Form { Plain, Array, Nothrow };

void* allocate(std::size_t size, Form form) {
    switch (form) {
        case Form::Plain: return ::operator new(size);
        case Form::Array: return ::operator new[](size);
        case Form::Nothrow: return ::operator new(size, std::nothrow);
    }
    return nullptr;
}

void release(void* p, std::size_t size, Form form, bool sized) {
    switch (form) {
        case Form::Plain: sized ? ::operator delete(p, size) : ::operator delete(p); break;
        case Form::Array: sized ? ::operator delete[](p, size) : ::operator delete[](p); break;
        case Form::Nothrow: ::operator delete(p, std::nothrow); break;
    }
}

struct SizeCase {
    std::size_t size;
    std::size_t pool_charge;  // what a pooled block counts; 0 for blocks above the pool
};

// The edges of the 16-byte classes and of the pool itself.
constexpr SizeCase size_cases[] = {
    {0, 16}, {1, 16}, {16, 16}, {17, 32}, {255, 256}, {256, 256}, {257, 0}, {4096, 0}, {1 << 20, 0},
};

TEST_F(MemoryBudgetTest, EachSizeAndFormCountsAndReturnsItsBlock) {
    for (const SizeCase& c : size_cases) {
        for (Form form : {Form::Plain, Form::Array, Form::Nothrow}) {
            for (bool sized : {false, true}) {
                const std::size_t baseline = memory_in_use();
                void* p = allocate(c.size, form);
                const std::size_t charged = memory_in_use() - baseline;
                ASSERT_NE(p, nullptr);
                // The whole block is usable and fundamentally aligned.
                std::memset(p, 0xA5, c.size);
                release(p, c.size, form, sized);
                const std::size_t after = memory_in_use();
                SCOPED_TRACE(testing::Message() << "size " << c.size << ", form " << static_cast<int>(form)
                                                << (sized ? ", sized delete" : ", unsized delete"));
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
                EXPECT_GE(charged, c.size);
                if (KOVREL_TEST_POOL && c.pool_charge != 0) {
                    EXPECT_EQ(charged, c.pool_charge);
                }
                EXPECT_EQ(after, baseline);
            }
        }
    }
}

// Over-aligned forms go around the count; they must still honour the alignment and leave
// the count alone when freed, sized or not.
TEST_F(MemoryBudgetTest, AlignedNewHonoursAlignment) {
    for (std::size_t align : {32u, 64u, 4096u}) {
        for (std::size_t size : {1u, 256u, 257u, 10000u}) {
            const std::size_t baseline = memory_in_use();
            void* a = ::operator new(size, std::align_val_t{align});
            void* b = ::operator new[](size, std::align_val_t{align});
            std::memset(a, 1, size);
            std::memset(b, 2, size);
            const bool aligned = reinterpret_cast<std::uintptr_t>(a) % align == 0 &&
                                 reinterpret_cast<std::uintptr_t>(b) % align == 0;
            ::operator delete(a, size, std::align_val_t{align});
            ::operator delete[](b, std::align_val_t{align});
            EXPECT_TRUE(aligned) << "align " << align << ", size " << size;
            EXPECT_EQ(memory_in_use(), baseline) << "align " << align << ", size " << size;
        }
    }
}

// A reproducible spread of sizes across the pool and above it, freed out of order and by
// every form of delete: the count lands exactly on where it started.
TEST_F(MemoryBudgetTest, MixedAllocationsReturnExactlyToBaseline) {
    std::vector<void*> blocks(3000);
    std::vector<std::size_t> sizes(blocks.size());
    const std::size_t baseline = memory_in_use();
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            sizes[i] = next() % 700;
            blocks[i] = ::operator new(sizes[i]);
            std::memset(blocks[i], static_cast<int>(i), sizes[i]);
        }
        // Every third block, then the rest from the back; sized and unsized alternately.
        for (std::size_t i = 0; i < blocks.size(); i += 3) {
            ::operator delete(blocks[i], sizes[i]);
            blocks[i] = nullptr;
        }
        for (std::size_t i = blocks.size(); i-- > 0;)
            if (blocks[i] != nullptr) ::operator delete(blocks[i]);
    }
    EXPECT_EQ(memory_in_use(), baseline);
}

// A freed small block is what the next request of its class gets, whatever the exact size.
TEST_F(MemoryBudgetTest, FreedSmallBlockIsReused) {
    if (!KOVREL_TEST_POOL) GTEST_SKIP() << "blocks go to malloc under AddressSanitizer";
    for (std::size_t size : {1u, 40u, 256u}) {
        void* first = ::operator new(size);
        ::operator delete(first);
        void* second = ::operator new((size + 15) / 16 * 16);
        void* third = ::operator new(size);
        EXPECT_EQ(second, first) << "size " << size;
        EXPECT_NE(third, first) << "size " << size;
        ::operator delete(third);
        ::operator delete(second);
    }
}

// With room for exactly `fit` more blocks, the next one is refused, the refused request
// leaves the count alone, and freeing the rest brings it back. Results are gathered first and
// checked once the budget is lifted, as a failing check itself allocates.
struct RefusalCase {
    std::size_t size;
    std::size_t fit;
};
constexpr RefusalCase refusal_cases[] = {{1, 3}, {16, 5}, {17, 2}, {256, 4}, {257, 3}, {100000, 2}};

TEST_F(MemoryBudgetTest, RefusesPastTheBudgetAndCountsNothingForIt) {
    for (const RefusalCase& c : refusal_cases) {
        for (Form form : {Form::Plain, Form::Array, Form::Nothrow}) {
            std::vector<void*> blocks;
            blocks.reserve(c.fit + 1);
            // What one block of this size counts.
            void* probe = ::operator new(c.size);
            const std::size_t base0 = memory_in_use();
            ::operator delete(probe);
            const std::size_t baseline = memory_in_use();
            const std::size_t charge = base0 - baseline;

            set_memory_budget(baseline + c.fit * charge);
            bool refused_early = false;
            for (std::size_t i = 0; i < c.fit; ++i) {
                void* p = allocate(c.size, form);
                if (p == nullptr) refused_early = true;
                else blocks.push_back(p);
            }
            const std::size_t full = memory_in_use();
            bool refused = false;
            void* extra = nullptr;
            try {
                extra = allocate(c.size, form);
                refused = extra == nullptr;
            } catch (const std::bad_alloc&) {
                refused = form != Form::Nothrow;  // the nothrow form must not throw
            }
            const std::size_t after_refusal = memory_in_use();
            set_memory_budget(0);
            if (extra != nullptr) ::operator delete(extra);
            for (void* p : blocks) ::operator delete(p);
            const std::size_t released = memory_in_use();

            SCOPED_TRACE(testing::Message() << "size " << c.size << ", form " << static_cast<int>(form));
            EXPECT_FALSE(refused_early);
            EXPECT_EQ(full, baseline + c.fit * charge);
            EXPECT_TRUE(refused);
            EXPECT_EQ(after_refusal, full);
            EXPECT_EQ(released, baseline);
        }
    }
}

TEST_F(MemoryBudgetTest, UnlimitedScopeAllowsAllocationPastTheBudget) {
    const std::size_t baseline = memory_in_use();
    set_memory_budget(baseline + 16);
    void* small = nullptr;
    void* large = nullptr;
    {
        UnlimitedAllocationScope unlimited;
        small = ::operator new(64);
        large = ::operator new(5000);
    }
    bool refused = false;
    try {
        ::operator delete(::operator new(64));
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    ::operator delete(small);
    ::operator delete(large);
    set_memory_budget(0);
    EXPECT_NE(small, nullptr);
    EXPECT_NE(large, nullptr);
    EXPECT_TRUE(refused);
    EXPECT_EQ(memory_in_use(), baseline);
}

// The queries that spare a short run the reading of the limits answer as the budget does,
// with the default budget and with one set below the least.
TEST_F(MemoryBudgetTest, RoomQueriesAnswerAsTheBudgetDoes) {
    EXPECT_EQ(memory_left_up_to(1024), 1024u);
    EXPECT_TRUE(memory_budget_covers(least_memory_budget));
    const std::size_t budget = memory_budget();
    EXPECT_GE(budget, least_memory_budget);
    EXPECT_TRUE(memory_budget_covers(budget));
    EXPECT_FALSE(memory_budget_covers(budget + 1));
    EXPECT_EQ(memory_left_up_to(SIZE_MAX), budget - memory_in_use());

    const std::size_t baseline = memory_in_use();
    set_memory_budget(baseline + 1000);
    const std::size_t left_small = memory_left_up_to(500);
    const std::size_t left_large = memory_left_up_to(5000);
    const bool covers_budget = memory_budget_covers(baseline + 1000);
    const bool covers_more = memory_budget_covers(baseline + 1001);
    set_memory_budget(0);
    EXPECT_EQ(left_small, 500u);
    EXPECT_EQ(left_large, 1000u);
    EXPECT_TRUE(covers_budget);
    EXPECT_FALSE(covers_more);
}

// Blocks allocated on one thread and freed on another, both ways round; the threads run one
// at a time, as the front end and the interpreter thread do.
TEST_F(MemoryBudgetTest, BlocksFreedOnAnotherThread) {
    constexpr std::size_t sizes[] = {1, 24, 200, 256, 257, 3000};
    constexpr std::size_t count = 2000;
    std::vector<void*> blocks(count * std::size(sizes));
    const std::size_t baseline = memory_in_use();

    std::thread([&] {
        std::size_t k = 0;
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t size : sizes) {
                blocks[k] = ::operator new(size);
                std::memset(blocks[k++], 7, size);
            }
    }).join();
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t size : sizes) ::operator delete(blocks[k++], size);
    const std::size_t after_first = memory_in_use();

    // The main thread's lists now hold the other thread's blocks: hand them out again and
    // free them on a new thread.
    k = 0;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t size : sizes) {
            blocks[k] = ::operator new(size);
            std::memset(blocks[k++], 9, size);
        }
    std::thread([&] {
        for (void* p : blocks) ::operator delete(p);
    }).join();
    EXPECT_EQ(after_first, baseline);
    EXPECT_EQ(memory_in_use(), baseline);
}

}  // namespace
}  // namespace kovrel
