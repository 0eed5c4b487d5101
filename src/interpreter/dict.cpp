#include "interpreter/dict.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

#include "support/siphash.h"

namespace kovrel {

namespace {

struct ProcessSecrets {
    SipKey hash_key;         // for key_hash
    std::uint64_t salt_seed; // start of the per-map salt sequence
};

// Read once from the operating system's random source.
const ProcessSecrets& process_secrets() {
    static const ProcessSecrets secrets = [] {
        unsigned char bytes[24];
        std::size_t filled = 0;
        while (filled < sizeof bytes) {
            ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
            if (n > 0) {
                filled += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                break;
            }
        }
        ProcessSecrets s;
        if (filled == sizeof bytes) {
            s.hash_key = {detail::load_le64(bytes), detail::load_le64(bytes + 8)};
            s.salt_seed = detail::load_le64(bytes + 16);
        } else {
            // No random source: still vary between runs, which is all iteration order needs.
            auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            s.hash_key = {now ^ reinterpret_cast<std::uintptr_t>(&s), now * 0x9e3779b97f4a7c15ULL};
            s.salt_seed = now ^ 0x243f6a8885a308d3ULL;
        }
        return s;
    }();
    return secrets;
}

// splitmix64 over a secret starting point: distinct, unpredictable salts, cheaply.
std::uint64_t fresh_salt() {
    thread_local std::uint64_t state = process_secrets().salt_seed;
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

std::uint64_t key_hash(std::string_view text) noexcept {
    const std::uint64_t h = siphash13(process_secrets().hash_key, text.data(), text.size());
    return h != 0 ? h : 1;  // 0 marks an uncomputed cache entry
}

DictMap::DictMap() : salt_(fresh_salt()), slots_(inline_) {}

DictMap::DictMap(const DictMap& other)
    : salt_(other.salt_), slots_(inline_), mask_(other.mask_), count_(other.count_) {
    if (!other.table_is_inline()) slots_ = new Slot[mask_ + 1];
    for (std::size_t i = 0; i <= mask_; ++i) slots_[i] = other.slots_[i];
}

DictMap::DictMap(DictMap&& other) noexcept : salt_(other.salt_), slots_(inline_) { take_from(other); }

DictMap& DictMap::operator=(const DictMap& other) {
    if (this != &other) *this = DictMap(other);
    return *this;
}

DictMap& DictMap::operator=(DictMap&& other) noexcept {
    if (this != &other) {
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
        if (slot.key.is_null()) return nullptr;
        if (slot.hash == hash && slot.key.as_string() == key) return &slot.value;
    }
}

void DictMap::set(const Value& key_string, Value value) {
    const std::string_view text = key_string.as_string();
    const std::uint64_t hash = key_string.string_key_hash();
    // Keep the load at or below three quarters, so probes stay short and always end.
    if ((count_ + 1) * 4 > (mask_ + 1) * 3) {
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
        std::size_t i = home(entry.hash, mask);
        while (!bigger[i].key.is_null()) i = (i + 1) & mask;
        bigger[i] = std::move(entry);
    }
    if (!table_is_inline()) delete[] slots_;
    slots_ = bigger;
    mask_ = mask;
}

}  // namespace kovrel
