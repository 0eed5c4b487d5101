// The random arithmetic behind `random` and `random_range`, driven with chosen words: the
// words a script gets are random, so the edges (the smallest integer, a divisor of -1,
// wrapping sums) can only be reached from here.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/random_source.h"

namespace kovrel {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

struct RangeCase {
    std::int64_t low, high;
    std::uint64_t word;
    std::int64_t expected;
};

TEST(RandomRangeFromWord, SignedRemainderAroundLowWithWrapping) {
    const RangeCase cases[] = {
        {0, 10, 17, 7},
        {0, 10, kAllOnes, -1},                      // R = -1: below low
        {0, 10, kAllOnes - 16, -7},                 // R = -17 rem 10 keeps R's sign
        {10, 0, kAllOnes - 12, 7},                  // swapped bounds: d = -10, R = -13
        {5, 6, 12345, 5},                           // d = 1 always gives low
        {7, 7, 99, 7},                              // equal bounds give low
        {kMax, kMax, 3, kMax},
        {0, -1, std::uint64_t{1} << 63, 0},         // d = -1 with R the smallest integer
        {kMin, kMax, std::uint64_t{1} << 63, kMin}, // d wraps to -1
        {kMin, 0, std::uint64_t{1} << 63, kMin},    // d wraps to the smallest integer
        {0, kMin, (std::uint64_t{1} << 63) + 5, kMin + 5},  // |R| < |d|: R itself
        {kMax, kMin, std::uint64_t{1} << 63, kMax}, // d wraps to 1
        {kMin, -1, std::uint64_t{1} << 63, kMax},   // low + (-1) wraps around
    };
    for (const auto& c : cases) {
        EXPECT_EQ(random_range_from_word(c.low, c.high, c.word), c.expected)
            << "low " << c.low << " high " << c.high << " word " << c.word;
    }
}

TEST(UnitIntervalFromWord, UsesTopFiftyThreeBitsAndNeverReachesOne) {
    EXPECT_EQ(unit_interval_from_word(0), 0.0);
    EXPECT_EQ(unit_interval_from_word((std::uint64_t{1} << 11) - 1), 0.0);  // low bits dropped
    EXPECT_EQ(unit_interval_from_word(std::uint64_t{1} << 63), 0.5);
    EXPECT_EQ(unit_interval_from_word(kAllOnes), 1.0 - 0x1.0p-53);
}

TEST(Xoshiro256StarStar, MatchesReferenceSequence) {
    // Reference outputs of xoshiro256** from the state {1, 2, 3, 4}.
    Xoshiro256StarStar generator({1, 2, 3, 4});
    const std::uint64_t expected[] = {11520ULL, 0ULL, 1509978240ULL, 1215971899390074240ULL,
                                      1216172134540287360ULL};
    for (std::uint64_t word : expected) EXPECT_EQ(generator.next(), word);
}

}  // namespace
}  // namespace kovrel
