#include "support/keyed_hash.h"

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

}  // namespace

// splitmix64 over a secret starting point: distinct, unpredictable salts, cheaply.
std::uint64_t fresh_salt() noexcept {
    thread_local std::uint64_t state = process_secrets().salt_seed;
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t key_hash(std::string_view text) noexcept {
    const std::uint64_t h = siphash13(process_secrets().hash_key, text.data(), text.size());
    return h != 0 ? h : 1;  // 0 marks an uncomputed cache entry
}

}  // namespace kovrel
