#pragma once
// Full default Unicode case mapping (no locale tailoring): one character may become
// several ("ß" upper-cases to "SS") and lower-casing is context-sensitive (a capital sigma
// ending a word becomes final sigma). ASCII-only text is mapped here without ICU.
#include <cstddef>
#include <string>
#include <string_view>

namespace kovrel {

std::string to_upper_full(std::string_view text);
std::string to_lower_full(std::string_view text);

// Texts longer than this many bytes are mapped in pieces (ICU takes 32-bit lengths), cut
// where no case context crosses the cut. Tests set small sizes; 0 restores the default.
void set_case_mapping_piece_bytes(std::size_t bytes) noexcept;

// ASCII-only mappings in place; callers use them when `is_ascii` holds.
bool is_ascii(std::string_view text) noexcept;
void ascii_to_upper_in_place(std::string& text) noexcept;
void ascii_to_lower_in_place(std::string& text) noexcept;

}  // namespace kovrel
