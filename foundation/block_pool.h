#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Blocks of one size cut from large chunks, for objects that a data set holds
// by the hundred thousand: a block carries no allocator header, and taking
// one is a pointer bump or a pop from the list of returned blocks, where the
// general allocator searches its bins. Returned blocks are reused; chunks go
// only with the pool. Safe to use from any thread.
class TNBlockPool {
public:
    // Blocks of at least blockSize bytes; alignment at most that of
    // std::max_align_t.
    TNBlockPool(size_t blockSize, size_t alignment);
    TNBlockPool(const TNBlockPool&) = delete;
    TNBlockPool& operator=(const TNBlockPool&) = delete;

    // Throws std::bad_alloc.
    void* Allocate();
    // A block that Allocate gave; null is ignored.
    void Free(void* block) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    const size_t blockSize_;
    const size_t blocksPerChunk_;
    std::mutex mutex_;
    FreeBlock* returned_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
};
