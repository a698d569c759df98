#include "foundation/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Blocks over several chunks, each filled with its own byte: none overlaps
// another, each keeps the alignment asked for, and a returned block is the
// next one handed out.
TEST(TNBlockPool, BlocksAreDistinctAlignedAndReused)
{
    struct Case {
        size_t size;
        size_t alignment;
    };
    for (const Case& c : {Case{344, 8}, Case{3, 1}, Case{40, 16}, Case{300000, 8}}) {
        TNBlockPool pool(c.size, c.alignment);
        std::vector<unsigned char*> blocks;
        const size_t count = c.size > 1000 ? 5 : 2000;
        for (size_t i = 0; i < count; ++i) {
            auto* block = static_cast<unsigned char*>(pool.Allocate());
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u) << c.size << " block " << i;
            std::memset(block, static_cast<int>(i % 251), c.size);
            blocks.push_back(block);
        }
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(std::all_of(blocks[i], blocks[i] + c.size,
                                    [&](unsigned char byte) { return byte == static_cast<unsigned char>(i % 251); }))
                << c.size << " block " << i << " was overwritten";
        }
        pool.Free(blocks[7 % count]);
        pool.Free(nullptr);
        EXPECT_EQ(pool.Allocate(), blocks[7 % count]) << c.size;
    }
}

// Threads take and return blocks at once; no block is handed to two holders
// at a time (each holder writes its mark and finds it unchanged).
TEST(TNBlockPool, ThreadsNeverShareABlock)
{
    TNBlockPool pool(64, 8);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint64_t*> held;
            for (int round = 0; round < 20000; ++round) {
                auto* block = static_cast<uint64_t*>(pool.Allocate());
                const uint64_t mark = (static_cast<uint64_t>(t) << 32) | static_cast<uint64_t>(round);
                std::fill(block, block + 8, mark);
                held.push_back(block);
                if (held.size() == 16) {
                    for (uint64_t* mine : held) {
                        const uint64_t expected = mine[0];
                        if ((expected >> 32) != static_cast<uint64_t>(t) ||
                            std::any_of(mine, mine + 8, [&](uint64_t word) { return word != expected; }))
                            ++failures[static_cast<size_t>(t)];
                        pool.Free(mine);
                    }
                    held.clear();
                }
            }
            for (uint64_t* mine : held)
                pool.Free(mine);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
