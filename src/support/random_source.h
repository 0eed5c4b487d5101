#pragma once
// The random source behind `random` and `random_range`: one generator per thread, seeded
// from the kernel's secure random source on first use and reseeded from it every
// `reseed_interval` words. Scripts cannot seed it, so runs are not reproducible.
//
// The generator is xoshiro256** (Blackman and Vigna, 2018): 256 bits of state, period
// 2^256 - 1, uniformly distributed 64-bit words. It is not cryptographic; the periodic
// reseed only keeps a long-running script from depending on one seed.
#include <array>
#include <cstdint>

namespace kovrel {

class Xoshiro256StarStar {
public:
    // `state` must not be all zero (the one fixed point of the generator).
    explicit Xoshiro256StarStar(const std::array<std::uint64_t, 4>& state) noexcept : s_(state) {}
    std::uint64_t next() noexcept;

private:
    std::array<std::uint64_t, 4> s_;
};

inline constexpr std::uint64_t reseed_interval = std::uint64_t{1} << 20;

// The next word of this thread's generator.
std::uint64_t next_random_word() noexcept;

// How scripts draw from a word; kept apart from the generator so the arithmetic can be
// checked with chosen words.

// A double in [0, 1): the top 53 bits of `word` times 2^-53.
double unit_interval_from_word(std::uint64_t word) noexcept;

// low + (R rem (high - low)) with R the word read as signed, the remainder truncated toward
// zero and every step wrapping in 64 bits. Equal bounds give `low`; a divisor of -1 gives a
// remainder of 0 (the one division that would trap).
std::int64_t random_range_from_word(std::int64_t low, std::int64_t high, std::uint64_t word) noexcept;

}  // namespace kovrel
