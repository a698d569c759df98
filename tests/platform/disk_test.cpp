#include "platform/core/disk.h"
#include "platform/core/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <sys/statvfs.h>

namespace {

uint64_t AvailableBytes(const std::string& folder)
{
    struct statvfs info {};
    EXPECT_EQ(statvfs(folder.c_str(), &info), 0);
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

TEST(FreeSpace, MatchesStatvfsOfThePathItself)
{
    // Other processes write meanwhile, by any amount: the answer lies
    // between a reading just before it and one just after it, unless the
    // free space went both ways in between, which one of many tries escapes.
    std::string folder = plat::TempFolder();
    uint64_t bytes = 0;
    uint64_t before = 0;
    uint64_t after = 0;
    bool between = false;
    for (int attempt = 0; attempt < 1000 && !between; ++attempt) {
        before = AvailableBytes(folder);
        ASSERT_TRUE(plat::FreeSpaceOfPath(folder, bytes));
        after = AvailableBytes(folder);
        between = std::min(before, after) <= bytes && bytes <= std::max(before, after);
    }
    EXPECT_TRUE(between) << bytes << " not between " << before << " and " << after;
}

TEST(FreeSpace, FailsForMissingOrEmptyPath)
{
    uint64_t bytes = 7;
    EXPECT_FALSE(plat::FreeSpaceOfPath("", bytes));
    EXPECT_FALSE(plat::FreeSpaceOfPath("/nonexistent-dalmora/x", bytes));
    EXPECT_EQ(bytes, 7u);
}

bool FakeFree(const std::string&, uint64_t& bytes)
{
    bytes = 12345;
    return true;
}

TEST(FreeSpace, SeamAnswersInsteadOfFileSystem)
{
    plat::SetFreeSpaceProvider(&FakeFree);
    uint64_t bytes = 0;
    EXPECT_TRUE(plat::FreeSpaceOfPath("/nonexistent-dalmora", bytes));
    plat::SetFreeSpaceProvider(nullptr);
    EXPECT_EQ(bytes, 12345u);
    EXPECT_FALSE(plat::FreeSpaceOfPath("/nonexistent-dalmora", bytes));
}

TEST(MountPoint, RootAndProcAreTheirOwnMountPoints)
{
    EXPECT_EQ(plat::MountPointOf("/"), "/");
    EXPECT_EQ(plat::MountPointOf("/proc/self/"), "/proc/");
    EXPECT_EQ(plat::MountPointOf("relative/path"), "/");
}

} // namespace
