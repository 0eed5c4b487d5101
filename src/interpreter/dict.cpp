/*
 * Probing, copying and growth for the hash map. Lookups and inserts both start at a key's home
 * slot, which depends on the salt and the mask, and step forward with wraparound. Copies and moves
 * therefore carry salt, mask and slot layout together, while growth changes the mask and must
 * place every entry again.
 */
#include "interpreter/dict.h"

#include "support/keyed_hash.h"

namespace kovrel {

DictMap::DictMap() : salt_(fresh_salt()), slots_(inline_) {}

DictMap::DictMap(const DictMap& other)
    : salt_(other.salt_), slots_(inline_), mask_(other.mask_), count_(other.count_) {
    if (!other.table_is_inline()) slots_ = new Slot[mask_ + 1];
    for (std::size_t i = 0; i <= mask_; ++i) slots_[i] = other.slots_[i];
}

DictMap::DictMap(DictMap&& other) noexcept : salt_(other.salt_), slots_(inline_) { take_from(other); }

DictMap& DictMap::operator=(const DictMap& other) {
    // The copy is built in a temporary first, so a failed allocation leaves this map unchanged.
    if (this != &other) *this = DictMap(other);
    return *this;
}

DictMap& DictMap::operator=(DictMap&& other) noexcept {
    if (this != &other) {
        // take_from writes into the inline slots and overwrites slots_, so the old table must go
        // first.
        release_table();
        salt_ = other.salt_;
        take_from(other);
    }
    return *this;
}

DictMap::~DictMap() {
    if (!table_is_inline()) delete[] slots_;
}

void DictMap::release_table() noexcept {
    if (table_is_inline()) {
        for (Slot& slot : inline_) {
            if (!slot.key.is_null()) slot.key = Value();
            if (!slot.value.is_null()) slot.value = Value();
        }
    } else {
        delete[] slots_;
        slots_ = inline_;
    }
    mask_ = inline_slots - 1;
    count_ = 0;
}

void DictMap::take_from(DictMap& other) noexcept {
    mask_ = other.mask_;
    count_ = other.count_;
    if (other.table_is_inline()) {
        for (std::size_t i = 0; i < inline_slots; ++i) inline_[i] = std::move(other.inline_[i]);
        other.count_ = 0;
    } else {
        // An allocated table changes hands by pointer. The source returns to its own inline slots,
        // so its destructor does not free the table.
        slots_ = other.slots_;
        other.slots_ = other.inline_;
        other.mask_ = inline_slots - 1;
        other.count_ = 0;
    }
}

const Value* DictMap::find_hashed(std::string_view key, std::uint64_t hash) const noexcept {
    if (count_ == 0) return nullptr;
    for (std::size_t i = home(hash, mask_);; i = (i + 1) & mask_) {
        const Slot& slot = slots_[i];
        // An insert would have used this empty slot, so the key cannot lie further on.
        if (slot.key.is_null()) return nullptr;
        if (slot.hash == hash && slot.key.as_string() == key) return &slot.value;
    }
}

void DictMap::set(const Value& key_string, Value value) {
    const std::string_view text = key_string.as_string();
    const std::uint64_t hash = key_string.string_key_hash();
    // Keep the load at or below three quarters, so probes stay short and always end.
    if ((count_ + 1) * 4 > (mask_ + 1) * 3) {
        // Replacing a value needs no room, so only a new key grows the table. With 4 slots, a
        // third entry gives 12 > 12 and stays; a fourth gives 16 > 12 and grows to 8.
        if (const Value* existing = find_hashed(text, hash)) {
            *const_cast<Value*>(existing) = std::move(value);
            return;
        }
        grow();
    }
    for (std::size_t i = home(hash, mask_);; i = (i + 1) & mask_) {
        Slot& slot = slots_[i];
        if (slot.key.is_null()) {
            slot.hash = hash;
            slot.key = key_string;
            slot.value = std::move(value);
            ++count_;
            return;
        }
        if (slot.hash == hash && slot.key.as_string() == text) {
            slot.value = std::move(value);
            return;
        }
    }
}

void DictMap::grow() {
    // Allocate first, so a failed allocation leaves the map as it was.
    const std::size_t size = (mask_ + 1) * 2;
    Slot* bigger = new Slot[size];
    const std::size_t mask = size - 1;
    for (std::size_t e = 0; e <= mask_; ++e) {
        Slot& entry = slots_[e];
        if (entry.key.is_null()) continue;
        // The stored hash gives the new home without reading the text, and keys are already
        // distinct, so none are compared.
        std::size_t i = home(entry.hash, mask);
        while (!bigger[i].key.is_null()) i = (i + 1) & mask;
        bigger[i] = std::move(entry);
    }
    if (!table_is_inline()) delete[] slots_;
    slots_ = bigger;
    mask_ = mask;
}

}  // namespace kovrel
