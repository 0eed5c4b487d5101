/*
 * Hands out 64-bit random words, one thread_local generator per thread, so threads share no state
 * and take no lock. A draw passes through the per-thread source, which counts words down and swaps
 * in a newly seeded generator when the count reaches zero. Seeding tries getrandom, then
 * /dev/urandom, then the clock. Turning a word into a double or an integer is separate, stateless
 * arithmetic.
 */
#include "support/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace kovrel {

namespace {

// Requires 0 < k < 64: a shift by 64 would be undefined.
constexpr std::uint64_t rotate_left(std::uint64_t x, int k) noexcept {
    return (x << k) | (x >> (64 - k));
}

// SplitMix64 step: spreads a weak fallback seed over the whole state.
std::uint64_t splitmix64(std::uint64_t& x) noexcept {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so it is called
// until the buffer is full.
bool fill_from_getrandom(unsigned char* out, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool fill_from_urandom(unsigned char* out, std::size_t size) noexcept {
    std::FILE* file = std::fopen("/dev/urandom", "rb");
    if (file == nullptr) return false;
    std::size_t got = std::fread(out, 1, size, file);
    std::fclose(file);
    return got == size;
}

std::array<std::uint64_t, 4> fresh_seed() noexcept {
    std::array<std::uint64_t, 4> state{};
    unsigned char bytes[sizeof state];
    if (fill_from_getrandom(bytes, sizeof bytes) || fill_from_urandom(bytes, sizeof bytes)) {
        std::memcpy(state.data(), bytes, sizeof bytes);
    } else {
        // Only on a kernel without getrandom and without /dev/urandom: the clock and an
        // address still differ between runs.
        std::uint64_t mix = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        mix ^= reinterpret_cast<std::uintptr_t>(&state);
        // Each call advances `mix`, so the four words differ.
        for (auto& word : state) word = splitmix64(mix);
    }
    // An all-zero state would yield zeros forever; one non-zero word is enough to leave it.
    if ((state[0] | state[1] | state[2] | state[3]) == 0) state[0] = 1;
    return state;
}

struct ThreadRandomSource {
    Xoshiro256StarStar generator{fresh_seed()};
    std::uint64_t words_left = reseed_interval;

    std::uint64_t next() noexcept {
        // Tested before the draw, so the decrement below cannot wrap.
        if (words_left == 0) {
            generator = Xoshiro256StarStar(fresh_seed());
            words_left = reseed_interval;
        }
        --words_left;
        return generator.next();
    }
};

}  // namespace

std::uint64_t Xoshiro256StarStar::next() noexcept {
    const std::uint64_t result = rotate_left(s_[1] * 5, 7) * 9;
    // Taken before s_[1] changes; the updates below build on each other and must keep their order.
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotate_left(s_[3], 45);
    return result;
}

std::uint64_t next_random_word() noexcept {
    thread_local ThreadRandomSource source;
    return source.next();
}

double unit_interval_from_word(std::uint64_t word) noexcept {
    // 53 bits fit a double exactly, so nothing rounds up to 1.0: word 2^63 gives 2^52 * 2^-53 =
    // 0.5.
    return static_cast<double>(word >> 11) * 0x1.0p-53;
}

std::int64_t random_range_from_word(std::int64_t low, std::int64_t high, std::uint64_t word) noexcept {
    // Subtracted unsigned because the signed difference could overflow.
    const auto divisor = static_cast<std::int64_t>(static_cast<std::uint64_t>(high) -
                                                   static_cast<std::uint64_t>(low));
    if (divisor == 0) return low;  // no range to draw from: settled as `low`
    const auto r = static_cast<std::int64_t>(word);
    // The smallest integer rem -1 traps on x86; its true remainder is 0 like every rem -1.
    const std::int64_t remainder = divisor == -1 ? 0 : r % divisor;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) +
                                     static_cast<std::uint64_t>(remainder));
}

}  // namespace kovrel
