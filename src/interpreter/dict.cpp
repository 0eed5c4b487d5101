#include "interpreter/dict.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

#include "support/siphash.h"

namespace kovrel {

namespace {

// Four slots hold three entries, the size of most record-like dictionaries.
constexpr std::size_t initial_slots = 4;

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

DictMap::DictMap() : salt_(fresh_salt()) {}

const Value* DictMap::find_hashed(std::string_view key, std::uint64_t hash) const noexcept {
    if (count_ == 0) return nullptr;
    const Slot* slots = slots_.data();
    for (std::size_t i = home(hash, mask_);; i = (i + 1) & mask_) {
        const Slot& slot = slots[i];
        if (slot.key.is_null()) return nullptr;
        if (slot.hash == hash && std::string_view(slot.key.as_string()) == key) return &slot.value;
    }
}

void DictMap::set(const Value& key_string, Value value) {
    const std::string& text = key_string.as_string();
    const std::uint64_t hash = key_string.string_key_hash();
    // Keep the load at or below three quarters, so probes stay short and always end.
    if ((count_ + 1) * 4 > slots_.size() * 3) {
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
    std::vector<Slot> bigger(slots_.empty() ? initial_slots : slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (Slot& entry : slots_) {
        if (entry.key.is_null()) continue;
        std::size_t i = home(entry.hash, mask);
        while (!bigger[i].key.is_null()) i = (i + 1) & mask;
        bigger[i] = std::move(entry);
    }
    slots_.swap(bigger);
    mask_ = mask;
}

}  // namespace kovrel
