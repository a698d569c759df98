#include "platform/core/large_block.h"

#include "platform/core/fault_countdown.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

// Freed mappings kept for the next blocks, up to this many bytes in all.
// Fresh pages are cleared by the kernel and, on a virtual machine, first
// touched on the host too: a save pass's buffers of a few megabytes come
// and go at every save, and paid that each time. The heap keeps freed
// memory the same way; larger blocks (a data file read whole) go back.
constexpr size_t kKeptAtMost = 8 * 1024 * 1024;

FaultCountdown failingAllocation;

struct Mapping {
    void* data;
    size_t length;
};

class KeptMappings {
public:
    // Room for every mapping the allowance can hold and one being given:
    // a block's destructor keeps its mapping without allocating.
    KeptMappings() { kept_.reserve(kKeptAtMost / kHugePage + 1); }

    // The smallest kept mapping of at least `length` bytes, or none.
    Mapping Take(size_t length)
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->length >= length && (best == kept_.end() || it->length < best->length))
                best = it;
        }
        if (best == kept_.end())
            return {nullptr, 0};
        Mapping taken = *best;
        kept_.erase(best);
        bytes_ -= taken.length;
        return taken;
    }

    // Keeps the mapping, and lets the oldest go while there are too many
    // bytes; a mapping larger than the whole allowance goes at once.
    void Give(Mapping mapping)
    {
        if (mapping.length > kKeptAtMost) {
            munmap(mapping.data, mapping.length);
            return;
        }
        std::lock_guard<std::mutex> hold(lock_);
        kept_.push_back(mapping);
        bytes_ += mapping.length;
        while (bytes_ > kKeptAtMost) {
            munmap(kept_.front().data, kept_.front().length);
            bytes_ -= kept_.front().length;
            kept_.erase(kept_.begin());
        }
    }

    size_t Bytes()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return bytes_;
    }

private:
    std::mutex lock_;
    // Oldest first.
    std::vector<Mapping> kept_;
    size_t bytes_ = 0;
};

// Never destroyed: blocks may be freed while statics are torn down.
KeptMappings& Kept()
{
    static auto* kept = new KeptMappings;
    return *kept;
}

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
        Mapping kept = Kept().Take(length);
        if (kept.data != nullptr) {
            data_ = kept.data;
            mapped_ = kept.length;
            std::memset(data_, 0, size);
        } else {
            data_ = MapOnHugePage(length);
            if (data_ != nullptr) {
                mapped_ = length;
                // Both are hints: without them the pages come one fault at a time.
                madvise(data_, length, MADV_HUGEPAGE);
                madvise(data_, length, MADV_POPULATE_WRITE);
            }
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
        Kept().Give({data_, mapped_});
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

size_t KeptLargeBlockBytes()
{
    return Kept().Bytes();
}

void FailNthLargeBlock(int n)
{
    failingAllocation.Arm(n);
}

} // namespace plat
