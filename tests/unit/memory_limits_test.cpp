// The limits the memory budget is worked out from: control-group files of both versions,
// found for the process's own group and its ancestors, read from a fake /sys/fs/cgroup.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/memory_limits.h"

namespace kovrel {
namespace {

namespace fs = std::filesystem;

class FakeCgroupTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kovrel-cgroup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(root_ + path).parent_path());
        std::ofstream(root_ + path) << text;
    }
    std::size_t room(const std::string& self_cgroup) { return cgroup_room(self_cgroup, root_); }

    std::string root_;
};

constexpr std::size_t mib = std::size_t{1} << 20;

TEST_F(FakeCgroupTree, VersionTwoTakesTheTightestAncestor) {
    write("/memory.max", "max\n");
    write("/memory.current", "999999999\n");
    write("/job/memory.max", std::to_string(512 * mib) + "\n");
    write("/job/memory.current", std::to_string(500 * mib) + "\n");  // 12 MiB left
    write("/job/task/memory.max", std::to_string(100 * mib) + "\n");
    write("/job/task/memory.current", std::to_string(10 * mib) + "\n");
    EXPECT_EQ(room("0::/job/task\n"), 12 * mib);
    EXPECT_EQ(room("0::/\n"), no_limit);  // "max" at the root
}

TEST_F(FakeCgroupTree, VersionTwoBesideVersionOne) {
    write("/unified/box/memory.max", std::to_string(64 * mib));
    write("/unified/box/memory.current", std::to_string(4 * mib));
    EXPECT_EQ(room("4:cpu:/\n0::/box\n"), 60 * mib);
}

TEST_F(FakeCgroupTree, VersionOneMemoryController) {
    write("/memory/memory.limit_in_bytes", "9223372036854771712\n");
    write("/memory/memory.usage_in_bytes", std::to_string(700 * mib));
    write("/memory/api/box/memory.limit_in_bytes", std::to_string(256 * mib));
    write("/memory/api/box/memory.usage_in_bytes", std::to_string(56 * mib));
    EXPECT_EQ(room("9:name=systemd:/\n4:memory:/api/box\n1:cpu:/\n0::/\n"), 200 * mib);
    EXPECT_EQ(room("4:cpuacct,memory:/api/box\n"), 200 * mib);  // controllers mounted together
    EXPECT_EQ(room("4:cpu:/api/box\n"), no_limit);             // no memory controller named
}

TEST_F(FakeCgroupTree, UseAboveTheLimitLeavesNoRoomAndMissingFilesNoLimit) {
    write("/full/memory.max", std::to_string(10 * mib));
    write("/full/memory.current", std::to_string(11 * mib));
    EXPECT_EQ(room("0::/full\n"), 0u);
    EXPECT_EQ(room("0::/elsewhere/deeper\n"), no_limit);
    EXPECT_EQ(room(""), no_limit);
    EXPECT_EQ(room("garbage without colons\n::\n"), no_limit);
}

// The address-space limit counts what is already mapped: the room is below the limit by at
// least the process's own mappings.
TEST(MemoryLimits, AddressSpaceLimitLessWhatIsMapped) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const std::size_t mapped = mapped_bytes();
    ASSERT_GT(mapped, 0u);
    rlimit tight = saved;
    tight.rlim_cur = mapped + 256 * mib;
    if (saved.rlim_max != RLIM_INFINITY && tight.rlim_cur > saved.rlim_max) GTEST_SKIP() << "hard limit too low";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const std::size_t room = rlimit_room();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_LE(room, 256 * mib);
    EXPECT_GT(room, 200 * mib);
}

}  // namespace
}  // namespace kovrel
