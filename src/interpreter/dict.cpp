#include "interpreter/dict.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

namespace kovrel {

namespace {

constexpr std::size_t initial_slots = 8;

// The per-process seed, read once from the operating system's random source.
SipKey process_seed() {
    static const SipKey seed = [] {
        SipKey k;
        unsigned char bytes[16];
        std::size_t filled = 0;
        while (filled < sizeof bytes) {
            ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
            if (n > 0) {
                filled += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                break;
            }
        }
        if (filled == sizeof bytes) {
            k.k0 = detail::load_le64(bytes);
            k.k1 = detail::load_le64(bytes + 8);
        } else {
            // No random source: still vary between runs, which is all iteration order needs.
            auto now = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            k.k0 = now ^ reinterpret_cast<std::uintptr_t>(&k);
            k.k1 = now * 0x9e3779b97f4a7c15ULL;
        }
        return k;
    }();
    return seed;
}

// Each map gets its own key: the seed hashes a per-map counter.
SipKey fresh_map_key() {
    thread_local std::uint64_t counter = 0;
    const SipKey& seed = process_seed();
    std::uint64_t n = ++counter;
    std::uint64_t h = siphash13(seed, &n, sizeof n);
    return SipKey{seed.k0 ^ h, seed.k1 + (h * 0x9e3779b97f4a7c15ULL)};
}

}  // namespace

DictMap::DictMap() : key_(fresh_map_key()) {}

const DictMap::Slot* DictMap::find_slot(std::string_view key) const noexcept {
    if (count_ == 0) return nullptr;
    const std::uint64_t hash = hash_of(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.key.is_null()) return nullptr;
        if (slot.hash == hash) {
            const std::string& text = slot.key.as_string();
            if (text.size() == key.size() && std::string_view(text) == key) return &slot;
        }
    }
}

const Value* DictMap::find(std::string_view key) const noexcept {
    const Slot* slot = find_slot(key);
    return slot ? &slot->value : nullptr;
}

Value* DictMap::find_mut(std::string_view key) noexcept {
    return const_cast<Value*>(find(key));
}

void DictMap::set(const Value& key_string, Value value) {
    const std::string& text = key_string.as_string();
    // Keep the load at or below three quarters, so probes stay short and always end.
    if ((count_ + 1) * 4 > slots_.size() * 3) {
        if (Value* existing = find_mut(text)) {
            *existing = std::move(value);
            return;
        }
        grow();
    }
    const std::uint64_t hash = hash_of(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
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
        std::size_t i = entry.hash & mask;
        while (!bigger[i].key.is_null()) i = (i + 1) & mask;
        bigger[i] = std::move(entry);
    }
    slots_.swap(bigger);
}

}  // namespace kovrel
