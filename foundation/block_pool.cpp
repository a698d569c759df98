#include "foundation/block_pool.h"

#include <algorithm>
#include <new>

namespace {

size_t BlockSize(size_t size, size_t alignment)
{
    const size_t align = std::max(alignment, alignof(void*));
    const size_t atLeast = std::max(size, sizeof(void*));
    return (atLeast + align - 1) / align * align;
}

// About a quarter of a megabyte a chunk: few enough chunks for 100,000
// records, small enough that an account with a few records keeps little.
constexpr size_t kChunkBytes = 256 * 1024;

} // namespace

TNBlockPool::TNBlockPool(size_t blockSize, size_t alignment)
    : blockSize_(BlockSize(blockSize, alignment)),
      blocksPerChunk_(std::max<size_t>(1, kChunkBytes / blockSize_))
{
}

void* TNBlockPool::Allocate()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (returned_ != nullptr) {
        FreeBlock* block = returned_;
        returned_ = block->next;
        return block;
    }
    if (next_ == end_) {
        const size_t bytes = blockSize_ * blocksPerChunk_;
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
        next_ = chunks_.back().get();
        end_ = next_ + bytes;
    }
    void* block = next_;
    next_ += blockSize_;
    return block;
}

void TNBlockPool::Free(void* block) noexcept
{
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> guard(mutex_);
    returned_ = new (block) FreeBlock{returned_};
}
