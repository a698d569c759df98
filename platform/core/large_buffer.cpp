/*
 * Collects appended bytes in one LargeBlock. Append grows the block to at least double its size,
 * and Reserve moves the contents into a new zeroed block, freeing the old one through LargeBlock's
 * move assignment. size_ counts the bytes in use and block_.Size() the room.
 */
#include "platform/core/large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace plat {
namespace {

// Many small pieces do not grow the buffer a few bytes at a time.
constexpr size_t kFirstBlock = 64 * 1024;

} // namespace

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        // The move assignment frees this buffer's old block first.
        block_ = std::move(other.block_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool LargeBuffer::Reserve(size_t size)
{
    if (size <= block_.Size())
        return true;
    LargeBlock grown;
    if (!grown.Allocate(size))
        return false;
    // Reserve copies only the bytes in use and leaves size_ unchanged.
    if (size_ > 0)
        std::memcpy(grown.Data(), block_.Data(), size_);
    block_ = std::move(grown);
    return true;
}

bool LargeBuffer::Append(std::string_view bytes)
{
    // Keeps size_ + bytes.size() from overflowing.
    if (bytes.size() > SIZE_MAX / 2 - size_)
        return false;
    size_t wanted = size_ + bytes.size();
    // For example, 10 bytes into an empty buffer reserve 65536. One more byte past 65536 reserves
    // 131072.
    if (wanted > block_.Size() && !Reserve(std::max({wanted, 2 * block_.Size(), kFirstBlock})))
        return false;
    if (!bytes.empty())
        std::memcpy(static_cast<char*>(block_.Data()) + size_, bytes.data(), bytes.size());
    size_ = wanted;
    return true;
}

void LargeBuffer::Clear()
{
    block_.Free();
    size_ = 0;
}

} // namespace plat
