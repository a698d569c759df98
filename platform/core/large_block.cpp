#include "platform/core/large_block.h"

#include "platform/core/fault_countdown.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace plat {
namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

FaultCountdown failingAllocation;

size_t RoundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// A mapping of `length` bytes that starts on a huge page, so that the
// kernel can back all of it with huge pages.
void* MapOnHugePage(size_t length)
{
    size_t padded = length + kHugePage;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start)
        munmap(raw, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + length), start + padded - (aligned + length));
    return reinterpret_cast<void*>(aligned);
}

} // namespace

LargeBlock::~LargeBlock()
{
    Free();
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

bool LargeBlock::Allocate(size_t size)
{
    Free();
    if (size == 0)
        return true;
    if (failingAllocation.Take())
        return false;
    if (size < kHugePage) {
        data_ = std::calloc(1, size);
    } else if (size <= SIZE_MAX - 2 * kHugePage) {
        size_t length = RoundUp(size, kHugePage);
        data_ = MapOnHugePage(length);
        if (data_ != nullptr) {
            mapped_ = length;
            // Both are hints: without them the pages come one fault at a time.
            madvise(data_, length, MADV_HUGEPAGE);
            madvise(data_, length, MADV_POPULATE_WRITE);
        }
    }
    if (data_ == nullptr)
        return false;
    size_ = size;
    return true;
}

void LargeBlock::Free()
{
    if (mapped_ > 0)
        munmap(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void FailNthLargeBlock(int n)
{
    failingAllocation.Arm(n);
}

} // namespace plat
