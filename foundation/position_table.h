#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// Keys to positions (0 and up) in one open-addressed table in one
// allocation: a set of 100,000 keys is built without 100,000 allocations and
// freed with one. A slot holds the key and the position alone, so a table of
// 32-bit keys costs 8 bytes a slot.
template <class Key> class TNPositionTable {
public:
    TNPositionTable() = default;
    TNPositionTable(TNPositionTable&& other) noexcept
        : slots_(std::move(other.slots_)), capacity_(std::exchange(other.capacity_, 0)),
          size_(std::exchange(other.size_, 0)), shift_(std::exchange(other.shift_, 64))
    {
    }
    TNPositionTable& operator=(TNPositionTable&& other) noexcept
    {
        slots_ = std::move(other.slots_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        shift_ = std::exchange(other.shift_, 64);
        return *this;
    }
    TNPositionTable(const TNPositionTable&) = delete;
    TNPositionTable& operator=(const TNPositionTable&) = delete;

    // Room for `count` keys without growing; throws std::bad_alloc.
    void reserve(size_t count)
    {
        // At most half full: a miss stops after a few slots.
        size_t wanted = std::bit_ceil(std::max(kMinCapacity, count * 2));
        if (wanted > capacity_)
            rehash(wanted);
    }
    size_t size() const { return size_; }

    // The position of a key, -1 when it is not held.
    int32_t find(Key key) const
    {
        if (size_ == 0)
            return -1;
        return slots_[slotOf(key)].position;
    }
    // Asks the processor for the key's home slot: a caller that knows the
    // keys ahead hides the wait on memory.
    void prefetch(Key key) const
    {
        if (capacity_ > 0)
            __builtin_prefetch(&slots_[home(key)]);
    }
    // Adds the key unless it is held; returns the position it has now.
    // Throws std::bad_alloc.
    int32_t insert(Key key, int32_t position)
    {
        reserve(size_ + 1);
        Slot& slot = slots_[slotOf(key)];
        if (slot.position != kFree)
            return slot.position;
        slot = Slot{key, position};
        ++size_;
        return position;
    }
    // Sets the key's position, adding it when needed. Throws std::bad_alloc,
    // only when it adds the key.
    void assign(Key key, int32_t position)
    {
        if (size_ > 0) {
            Slot& held = slots_[slotOf(key)];
            if (held.position != kFree) {
                held.position = position;
                return;
            }
        }
        reserve(size_ + 1);
        slots_[slotOf(key)] = Slot{key, position};
        ++size_;
    }
    // False when the key was not held.
    bool erase(Key key)
    {
        if (size_ == 0)
            return false;
        size_t hole = slotOf(key);
        if (slots_[hole].position == kFree)
            return false;
        // Linear probing without tombstones: the keys after the hole that
        // may move back do, so that every key stays reachable from its home.
        size_t mask = capacity_ - 1;
        for (size_t next = (hole + 1) & mask; slots_[next].position != kFree; next = (next + 1) & mask) {
            size_t wants = home(slots_[next].key);
            bool staysBehindHole = hole <= next ? (hole < wants && wants <= next) : (hole < wants || wants <= next);
            if (staysBehindHole)
                continue;
            slots_[hole] = slots_[next];
            hole = next;
        }
        slots_[hole] = Slot{};
        --size_;
        return true;
    }
    // Forgets every key and frees the table.
    void clear()
    {
        slots_.reset();
        capacity_ = 0;
        size_ = 0;
        shift_ = 64;
    }

private:
    // A free slot's position; every held position is 0 or more.
    static constexpr int32_t kFree = -1;
    static constexpr size_t kMinCapacity = 16;

    struct Slot {
        Key key{};
        int32_t position = kFree;
    };

    size_t home(Key key) const
    {
        // Ids run in sequence; the multiplication spreads them over the table.
        return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // The key's slot, or the free slot where it would go.
    size_t slotOf(Key key) const
    {
        size_t mask = capacity_ - 1;
        for (size_t at = home(key);; at = (at + 1) & mask)
            if (slots_[at].position == kFree || slots_[at].key == key)
                return at;
    }
    void rehash(size_t capacity)
    {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        size_t oldCapacity = capacity_;
        slots_ = std::make_unique<Slot[]>(capacity);
        capacity_ = capacity;
        shift_ = 64 - std::countr_zero(capacity);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].position != kFree)
                slots_[slotOf(old[i].key)] = old[i];
    }

    std::unique_ptr<Slot[]> slots_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    int shift_ = 64;
};
