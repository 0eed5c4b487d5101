#pragma once
// DictMap: the hash map behind a Dict value, from String-value key to Value.
//
// Open addressing with linear probing over a power-of-two table of slots; a slot holds the
// key's hash, the key (a String Value, shared with whoever made it) and the value. An empty
// slot has a Null key. Entries are never removed, so no tombstones are needed.
//
// Hashing is SipHash-1-3 under a 128-bit key of the map's own, derived from a per-process
// random seed and a per-map counter, so placement (and therefore iteration order, which is
// slot order) differs between runs and between maps. A copy keeps the source's hashing key
// and slot layout, so a copy iterates in the same order as its source.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "interpreter/value.h"
#include "support/siphash.h"

namespace kovrel {

class DictMap {
public:
    DictMap();  // empty, with a fresh hashing key; allocates nothing until the first insert

    std::size_t size() const noexcept { return count_; }

    const Value* find(std::string_view key) const noexcept;
    Value* find_mut(std::string_view key) noexcept;
    // Inserts or replaces. `key_string` must be a String; it is shared, not copied.
    void set(const Value& key_string, Value value);

    // Calls f(const Value& key, const Value& value) for every entry, in slot order.
    template <class F>
    void for_each(F&& f) const {
        for (const Slot& slot : slots_)
            if (!slot.key.is_null()) f(slot.key, slot.value);
    }

    // A cursor over the slots, for walks that cannot use a callback (iterative display).
    // Slot indices run from 0 to slot_count(); key_at is null for an empty slot.
    std::size_t slot_count() const noexcept { return slots_.size(); }
    const Value* key_at(std::size_t index) const noexcept {
        const Slot& slot = slots_[index];
        return slot.key.is_null() ? nullptr : &slot.key;
    }
    const Value& value_at(std::size_t index) const noexcept { return slots_[index].value; }

    // Hands every key and value to f(Value& key, Value& value), which may move them out,
    // then leaves the map empty. Used to free nested containers without recursion.
    template <class F>
    void drain(F&& f) {
        for (Slot& slot : slots_)
            if (!slot.key.is_null()) f(slot.key, slot.value);
        slots_.clear();
        count_ = 0;
    }

    const SipKey& hashing_key() const noexcept { return key_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Value key;    // Null when the slot is empty
        Value value;
    };

    std::uint64_t hash_of(std::string_view text) const noexcept {
        return siphash13(key_, text.data(), text.size());
    }
    const Slot* find_slot(std::string_view key) const noexcept;
    void grow();

    SipKey key_;
    std::vector<Slot> slots_;   // empty, or a power of two in size
    std::size_t count_ = 0;
};

}  // namespace kovrel
