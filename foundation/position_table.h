#pragma once

#include "platform/core/large_block.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// Keys to positions (0 and up) in one open-addressed table in one
// allocation: a set of 100,000 keys is built without 100,000 allocations and
// freed with one. A slot holds the key and the position alone, so a table of
// 32-bit keys costs 8 bytes a slot. A zeroed slot is free, so a new table
// needs no pass to mark its slots, and a large one comes in huge pages.
template <class Key> class TNPositionTable {
public:
    TNPositionTable() = default;
    TNPositionTable(TNPositionTable&& other) noexcept
        : block_(std::move(other.block_)), capacity_(std::exchange(other.capacity_, 0)),
          size_(std::exchange(other.size_, 0)), shift_(std::exchange(other.shift_, 64))
    {
    }
    TNPositionTable& operator=(TNPositionTable&& other) noexcept
    {
        block_ = std::move(other.block_);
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
        return slots()[slotOf(key)].Position();
    }
    // Asks the processor for the key's home slot: a caller that knows the
    // keys ahead hides the wait on memory.
    void prefetch(Key key) const
    {
        if (capacity_ > 0)
            __builtin_prefetch(&slots()[home(key)]);
    }
    // Adds the key unless it is held; returns the position it has now.
    // Throws std::bad_alloc.
    int32_t insert(Key key, int32_t position)
    {
        reserve(size_ + 1);
        Slot& slot = slots()[slotOf(key)];
        if (!slot.IsFree())
            return slot.Position();
        slot = Slot::Holding(key, position);
        ++size_;
        return position;
    }
    // Sets the key's position, adding it when needed. Throws std::bad_alloc,
    // only when it adds the key.
    void assign(Key key, int32_t position)
    {
        if (size_ > 0) {
            Slot& held = slots()[slotOf(key)];
            if (!held.IsFree()) {
                held = Slot::Holding(key, position);
                return;
            }
        }
        reserve(size_ + 1);
        slots()[slotOf(key)] = Slot::Holding(key, position);
        ++size_;
    }
    // False when the key was not held.
    bool erase(Key key)
    {
        if (size_ == 0)
            return false;
        Slot* table = slots();
        size_t hole = slotOf(key);
        if (table[hole].IsFree())
            return false;
        // Linear probing without tombstones: the keys after the hole that
        // may move back do, so that every key stays reachable from its home.
        size_t mask = capacity_ - 1;
        for (size_t next = (hole + 1) & mask; !table[next].IsFree(); next = (next + 1) & mask) {
            size_t wants = home(table[next].key);
            bool staysBehindHole = hole <= next ? (hole < wants && wants <= next) : (hole < wants || wants <= next);
            if (staysBehindHole)
                continue;
            table[hole] = table[next];
            hole = next;
        }
        table[hole] = Slot{};
        --size_;
        return true;
    }
    // Forgets every key and frees the table.
    void clear()
    {
        block_.Free();
        capacity_ = 0;
        size_ = 0;
        shift_ = 64;
    }

private:
    static constexpr size_t kMinCapacity = 16;

    struct Slot {
        Key key{};
        // The position plus one; 0 in a free slot.
        uint32_t taken = 0;

        static Slot Holding(Key key, int32_t position) { return Slot{key, static_cast<uint32_t>(position) + 1u}; }
        bool IsFree() const { return taken == 0; }
        int32_t Position() const { return static_cast<int32_t>(taken - 1u); }
    };

    Slot* slots() const { return static_cast<Slot*>(block_.Data()); }
    size_t home(Key key) const
    {
        // Ids run in sequence; the multiplication spreads them over the table.
        return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // The key's slot, or the free slot where it would go.
    size_t slotOf(Key key) const
    {
        const Slot* table = slots();
        size_t mask = capacity_ - 1;
        for (size_t at = home(key);; at = (at + 1) & mask)
            if (table[at].IsFree() || table[at].key == key)
                return at;
    }
    void rehash(size_t capacity)
    {
        plat::LargeBlock grown;
        if (capacity > SIZE_MAX / sizeof(Slot) || !grown.Allocate(capacity * sizeof(Slot)))
            throw std::bad_alloc();
        plat::LargeBlock old = std::exchange(block_, std::move(grown));
        size_t oldCapacity = capacity_;
        capacity_ = capacity;
        shift_ = 64 - std::countr_zero(capacity);
        const auto* oldSlots = static_cast<const Slot*>(old.Data());
        for (size_t i = 0; i < oldCapacity; ++i)
            if (!oldSlots[i].IsFree())
                slots()[slotOf(oldSlots[i].key)] = oldSlots[i];
    }

    plat::LargeBlock block_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    int shift_ = 64;
};
