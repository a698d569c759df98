#include "platform/core/large_block.h"
#include "platform/core/large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr size_t kMiB = 1024 * 1024;

// Sizes on both sides of the heap's blocks and the huge-page mappings: each
// block is zeroed to its last byte, takes writes there, and moves whole.
TEST(LargeBlock, IsZeroedWritableToItsEndAndMoves)
{
    for (size_t size : {size_t{1}, 4096 + size_t{1}, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 9 * kMiB + 4097}) {
        SCOPED_TRACE(size);
        plat::LargeBlock block;
        ASSERT_TRUE(block.Allocate(size));
        ASSERT_EQ(block.Size(), size);
        const auto* bytes = static_cast<const unsigned char*>(block.Data());
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0; }));
        std::memset(block.Data(), 0xA5, size);

        plat::LargeBlock moved = std::move(block);
        EXPECT_EQ(block.Data(), nullptr);
        EXPECT_EQ(block.Size(), 0u);
        ASSERT_EQ(moved.Size(), size);
        const auto* kept = static_cast<const unsigned char*>(moved.Data());
        EXPECT_EQ(kept[0], 0xA5);
        EXPECT_EQ(kept[size - 1], 0xA5);

        // A block allocated again is zeroed again.
        ASSERT_TRUE(moved.Allocate(size));
        const auto* again = static_cast<const unsigned char*>(moved.Data());
        EXPECT_TRUE(std::all_of(again, again + size, [](unsigned char byte) { return byte == 0; }));
    }
}

// A freed mapping serves the next large block, zeroed; what is kept stays
// within a few megabytes, and a block larger than that is let go.
TEST(LargeBlock, FreedMappingsServeTheNextBlocksWithinAFewMegabytes)
{
    constexpr size_t kAllowance = 8 * kMiB;
    const size_t size = kAllowance - 4097;
    plat::LargeBlock first;
    ASSERT_TRUE(first.Allocate(size));
    const void* address = first.Data();
    std::memset(first.Data(), 0xA5, size);
    first.Free();
    // The whole allowance: every other kept mapping went.
    EXPECT_EQ(plat::KeptLargeBlockBytes(), kAllowance);

    plat::LargeBlock second;
    ASSERT_TRUE(second.Allocate(size));
    EXPECT_EQ(second.Data(), address);
    EXPECT_EQ(plat::KeptLargeBlockBytes(), 0u);
    const auto* bytes = static_cast<const unsigned char*>(second.Data());
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0; }));
    second.Free();

    plat::LargeBlock larger;
    ASSERT_TRUE(larger.Allocate(3 * kAllowance));
    larger.Free();
    EXPECT_EQ(plat::KeptLargeBlockBytes(), kAllowance);
    {
        plat::LargeBlock blocks[3];
        for (plat::LargeBlock& block : blocks)
            ASSERT_TRUE(block.Allocate(5 * kMiB));
    }
    EXPECT_LE(plat::KeptLargeBlockBytes(), kAllowance);
    EXPECT_GE(plat::KeptLargeBlockBytes(), 6 * kMiB);
}

TEST(LargeBlock, MemoryThatCannotBeHadLeavesItEmpty)
{
    plat::LargeBlock block;
    ASSERT_TRUE(block.Allocate(3 * kMiB));
    for (size_t size : {SIZE_MAX, SIZE_MAX - 3 * kMiB, size_t{1} << 62}) {
        EXPECT_FALSE(block.Allocate(size)) << size;
        EXPECT_EQ(block.Data(), nullptr);
        EXPECT_EQ(block.Size(), 0u);
    }
}

// Pieces of many sizes, across every growth of the block, read back as
// appended; a reserve keeps what is there.
TEST(LargeBuffer, KeepsEveryPieceInOrderAcrossGrowths)
{
    plat::LargeBuffer buffer;
    std::string expected;
    EXPECT_TRUE(buffer.Empty());
    EXPECT_TRUE(buffer.View().empty());
    for (size_t n = 0; expected.size() < 5 * kMiB; ++n) {
        std::string piece(n % 7 == 0 ? 300000 : n % 1000, static_cast<char>('a' + n % 26));
        ASSERT_TRUE(buffer.Append(piece));
        expected += piece;
        if (n == 40) {
            ASSERT_TRUE(buffer.Reserve(3 * kMiB));
        }
    }
    ASSERT_EQ(buffer.Size(), expected.size());
    EXPECT_TRUE(buffer.View() == expected);

    // Moved, the bytes go whole and the buffer left behind is empty.
    plat::LargeBuffer moved = std::move(buffer);
    EXPECT_TRUE(moved.View() == expected);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_TRUE(buffer.View().empty());
    buffer = std::move(moved);
    EXPECT_TRUE(moved.Empty());
    EXPECT_TRUE(buffer.View() == expected);

    buffer.Clear();
    EXPECT_TRUE(buffer.Empty());
    ASSERT_TRUE(buffer.Append("again"));
    EXPECT_EQ(buffer.View(), "again");
}

} // namespace
