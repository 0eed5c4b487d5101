#pragma once
// DictMap: the hash map behind a Dict value, from String-value key to Value.
//
// Open addressing with linear probing over a power-of-two table of slots; a slot holds the
// key's hash, the key (a String Value, shared with whoever made it) and the value. An empty
// slot has a Null key. Entries are never removed, so no tombstones are needed.
//
// Hashing. A key's text is hashed with SipHash-1-3 under a 128-bit key drawn from the
// operating system's random source once per process (`key_hash`, value.h). That hash does
// not depend on the map, so a String payload caches it and a literal key or member name is
// hashed once for the whole run. Each map then scrambles the hash with its own secret
// 64-bit salt (a bijective mix) to choose the home slot, so placement, and therefore
// iteration order, which is slot order, differs between runs and between maps. A copy keeps
// the source's salt and slot layout, so a copy iterates in the same order as its source.
//
// Storage. The first table, four slots (three entries), lives inside the map itself, so a
// small dictionary such as a record literal costs one allocation with its Dict payload;
// larger tables are allocated and double as they fill.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interpreter/value.h"

namespace kovrel {

class DictMap {
public:
    DictMap();  // empty, with a fresh salt; allocates nothing until the fourth entry
    DictMap(const DictMap& other);
    DictMap(DictMap&& other) noexcept;
    DictMap& operator=(const DictMap& other);
    DictMap& operator=(DictMap&& other) noexcept;
    ~DictMap();

    std::size_t size() const noexcept { return count_; }

    const Value* find(std::string_view key) const noexcept { return find_hashed(key, key_hash(key)); }
    Value* find_mut(std::string_view key) noexcept { return const_cast<Value*>(find(key)); }
    // The fast path: `key_string` (a String) carries its hash with it.
    // Inline, as member access and indexing run through it; a key sharing the slot key's
    // payload (the same literal or name) matches without comparing text.
    const Value* find(const Value& key_string) const noexcept {
        if (count_ == 0) return nullptr;
        const std::uint64_t hash = key_string.string_key_hash();
        for (std::size_t i = home(hash, mask_);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.key.is_null()) return nullptr;
            if (slot.hash == hash &&
                (slot.key.as_string().data() == key_string.as_string().data() || slot.key.as_string() == key_string.as_string()))
                return &slot.value;
        }
    }
    Value* find_mut(const Value& key_string) noexcept { return const_cast<Value*>(find(key_string)); }

    // Inserts or replaces. `key_string` must be a String; it is shared, not copied.
    void set(const Value& key_string, Value value);
    // Inserts an entry whose key the map does not hold (a literal's distinct keys), without
    // looking for it first.
    void insert_new(const Value& key_string, Value&& value) {
        if ((count_ + 1) * 4 > (mask_ + 1) * 3) [[unlikely]] grow();
        const std::uint64_t hash = key_string.string_key_hash();
        std::size_t i = home(hash, mask_);
        while (!slots_[i].key.is_null()) i = (i + 1) & mask_;
        Slot& slot = slots_[i];
        slot.hash = hash;
        slot.key = key_string;
        slot.value = std::move(value);
        ++count_;
    }

    // Calls f(const Value& key, const Value& value) for every entry, in slot order.
    template <class F>
    void for_each(F&& f) const {
        for (std::size_t i = 0; i <= mask_; ++i)
            if (!slots_[i].key.is_null()) f(slots_[i].key, slots_[i].value);
    }

    // A cursor over the slots, for walks that cannot use a callback (iterative display).
    // Slot indices run from 0 to slot_count(); key_at is null for an empty slot.
    std::size_t slot_count() const noexcept { return mask_ + 1; }
    const Value* key_at(std::size_t index) const noexcept {
        const Slot& slot = slots_[index];
        return slot.key.is_null() ? nullptr : &slot.key;
    }
    const Value& value_at(std::size_t index) const noexcept { return slots_[index].value; }

    // Hands every key and value to f(Value& key, Value& value), which takes their payloads,
    // for a map about to be destroyed: what is left in the slots then needs no release, so
    // the slots are not emptied a second time. Used to free nested containers without
    // recursion.
    template <class F>
    void take_entries_before_destruction(F&& f) {
        for (std::size_t i = 0; i <= mask_; ++i)
            if (!slots_[i].key.is_null()) f(slots_[i].key, slots_[i].value);
    }

    std::uint64_t salt() const noexcept { return salt_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Value key;    // Null when the slot is empty
        Value value;
    };

    // The home slot of a hash in this map: the salt and a multiply-xorshift mix decide it.
    std::size_t home(std::uint64_t hash, std::size_t mask) const noexcept {
        std::uint64_t x = hash ^ salt_;
        x ^= x >> 32;
        x *= 0xd6e8feb86659fd93ULL;
        x ^= x >> 32;
        return static_cast<std::size_t>(x) & mask;
    }
    const Value* find_hashed(std::string_view key, std::uint64_t hash) const noexcept;
    void grow();
    bool table_is_inline() const noexcept { return slots_ == inline_; }
    // Empties the map back to its inline table, freeing an allocated one.
    void release_table() noexcept;
    // Takes other's entries (same layout and salt); this map must be empty and inline.
    void take_from(DictMap& other) noexcept;

    static constexpr std::size_t inline_slots = 4;

    std::uint64_t salt_;
    Slot* slots_;                       // inline_, or an allocated table; a power of two in size
    std::size_t mask_ = inline_slots - 1;  // slot count - 1
    std::size_t count_ = 0;
    Slot inline_[inline_slots];
};

}  // namespace kovrel
