#pragma once

#include <cstddef>

namespace plat {

// Zeroed memory for one buffer. From 2 MiB on it is a mapping of its own in
// transparent huge pages, which the kernel faults in with one call before
// it is used: filled page by page, tens of megabytes took a fault for every
// 4 KiB, and on a virtual machine each fault costs microseconds. Smaller
// blocks come from the heap, which keeps memory for the next one; freed
// mappings are kept the same way, a few megabytes in all, for the next
// large blocks.
class LargeBlock {
public:
    LargeBlock() = default;
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    // Replaces the block with `size` zero bytes; false, and empty, when the
    // memory cannot be had.
    bool Allocate(size_t size);
    void Free();
    void* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    // What was mapped, when the block is a mapping of its own.
    size_t mapped_ = 0;
};

// What freed mappings keep in memory for the next blocks, in bytes.
size_t KeptLargeBlockBytes();

// Test seam: the n-th following Allocate of a non-empty block (1 = the next
// one) fails, as when the memory cannot be had. 0 disarms it.
void FailNthLargeBlock(int n);

} // namespace plat
