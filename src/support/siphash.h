#pragma once
// SipHash: a keyed 64-bit hash of a byte string. Dictionaries use SipHash-1-3 (one
// compression round per 8-byte block, three finalisation rounds) under a 128-bit key, so
// a script cannot predict where its keys land. The round counts are template parameters
// only so that the shared code can be checked against the published SipHash-2-4 vectors.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kovrel {

struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

namespace detail {

inline std::uint64_t rotl64(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() noexcept {
        v0 += v1; v1 = rotl64(v1, 13); v1 ^= v0; v0 = rotl64(v0, 32);
        v2 += v3; v3 = rotl64(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl64(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl64(v1, 17); v1 ^= v2; v2 = rotl64(v2, 32);
    }
};

// Little-endian load, whatever the host order.
inline std::uint64_t load_le64(const unsigned char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) x = __builtin_bswap64(x);
    return x;
}

}  // namespace detail

template <int CompressionRounds, int FinalRounds>
std::uint64_t siphash(const SipKey& key, const void* data, std::size_t length) noexcept {
    detail::SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                       key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + (length & ~std::size_t{7});
    for (; p != end; p += 8) {
        std::uint64_t m = detail::load_le64(p);
        s.v3 ^= m;
        for (int i = 0; i < CompressionRounds; ++i) s.round();
        s.v0 ^= m;
    }
    // Last block: the remaining bytes, zero padded, with the length's low byte on top.
    std::uint64_t last = static_cast<std::uint64_t>(length) << 56;
    switch (length & 7) {
        case 7: last |= static_cast<std::uint64_t>(p[6]) << 48; [[fallthrough]];
        case 6: last |= static_cast<std::uint64_t>(p[5]) << 40; [[fallthrough]];
        case 5: last |= static_cast<std::uint64_t>(p[4]) << 32; [[fallthrough]];
        case 4: last |= static_cast<std::uint64_t>(p[3]) << 24; [[fallthrough]];
        case 3: last |= static_cast<std::uint64_t>(p[2]) << 16; [[fallthrough]];
        case 2: last |= static_cast<std::uint64_t>(p[1]) << 8; [[fallthrough]];
        case 1: last |= static_cast<std::uint64_t>(p[0]); break;
        case 0: break;
    }
    s.v3 ^= last;
    for (int i = 0; i < CompressionRounds; ++i) s.round();
    s.v0 ^= last;
    s.v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

inline std::uint64_t siphash13(const SipKey& key, const void* data, std::size_t length) noexcept {
    return siphash<1, 3>(key, data, length);
}

}  // namespace kovrel
