#pragma once
// Hashes keyed by a secret read once per process from the operating system's random source,
// so a script cannot predict where its names and dictionary keys land (crafted collisions
// would otherwise turn every lookup into a scan).
#include <cstdint>
#include <string_view>

namespace kovrel {

// SipHash-1-3 of the text under the process key. Never 0, so 0 can mark "not computed".
[[nodiscard]] std::uint64_t key_hash(std::string_view text) noexcept;
// A fresh unpredictable 64-bit salt on each call (per-map iteration orders).
[[nodiscard]] std::uint64_t fresh_salt() noexcept;

}  // namespace kovrel
