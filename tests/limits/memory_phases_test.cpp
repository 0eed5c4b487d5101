// Resident memory stays within the budget when a run goes through phases of different
// allocation sizes: each phase fills half the budget with blocks of one size and frees them
// all. Memory freed in one phase must serve the next (or go back to the system); memory kept
// per size would leave the process resident at several times its budget, and on a real
// machine in the hands of the out-of-memory killer instead of "Error: out of memory".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include "support/memory_budget.h"

namespace kovrel {
namespace {

std::size_t resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const int got = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TEST(MemoryPhases, ResidentMemoryStaysWithinTheBudget) {
    constexpr std::size_t budget = std::size_t{128} << 20;
    // What lies resident beyond the blocks: partly used pages, allocator metadata, pages
    // not yet handed back.
    constexpr std::size_t slack = std::size_t{48} << 20;
    const std::size_t before = resident_bytes();
    ASSERT_GT(before, 0u);
    set_memory_budget(budget);
    std::size_t peak = 0;
    {
        std::vector<void*> blocks;
        blocks.reserve(budget / 2 / 16);
        for (std::size_t size : {16, 48, 96, 160, 256, 24, 200, 1024, 112, 4096, 64}) {
            for (std::size_t filled = 0; filled + size <= budget / 2; filled += size) {
                void* block = ::operator new(size);
                // Touch every page the block covers, as a script writing its data would.
                static_cast<char*>(block)[0] = 1;
                static_cast<char*>(block)[size - 1] = 1;
                blocks.push_back(block);
            }
            const std::size_t resident = resident_bytes();
            if (resident > peak) peak = resident;
            for (void* block : blocks) ::operator delete(block);
            blocks.clear();
            EXPECT_LE(resident, before + budget + slack) << "after the phase of " << size << "-byte blocks";
        }
    }
    set_memory_budget(0);
    std::printf("peak resident growth %.1f MiB for a budget of %.0f MiB\n", static_cast<double>(peak - before) / (1 << 20),
                static_cast<double>(budget) / (1 << 20));
}

}  // namespace
}  // namespace kovrel
