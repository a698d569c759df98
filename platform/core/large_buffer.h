#pragma once

#include "platform/core/large_block.h"

#include <cstddef>
#include <string_view>

namespace plat {

// Bytes appended one piece after another into one large block, which
// doubles when full: tens of megabytes gathered without an allocation per
// piece.
class LargeBuffer {
public:
    LargeBuffer() = default;
    // A buffer moved from is empty.
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;

    // Room for `size` bytes in all; false when the memory cannot be had.
    bool Reserve(size_t size);
    // False, with the buffer as it was, when the memory cannot be had.
    bool Append(std::string_view bytes);
    // Forgets the bytes and frees the block.
    void Clear();

    std::string_view View() const { return std::string_view(static_cast<const char*>(block_.Data()), size_); }
    const char* Data() const { return static_cast<const char*>(block_.Data()); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    LargeBlock block_;
    size_t size_ = 0;
};

} // namespace plat
