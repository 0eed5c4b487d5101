#pragma once
// UTF-8 and the few Unicode properties the language needs. ASCII takes fast paths that
// never reach ICU.
#include <cstddef>
#include <string>
#include <string_view>

namespace kovrel {

bool is_valid_utf8(std::string_view text) noexcept;
// Decodes one scalar value at text[pos] (text must be valid UTF-8); returns it and sets
// `length` to its byte count.
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& length) noexcept;
void append_utf8(std::string& out, char32_t c);
// Continues an identifier: Alphabetic, or general category Nd, Nl or No. Beyond ASCII it
// asks ICU, which throws FatalError if the library cannot be loaded.
bool is_unicode_alphanumeric(char32_t c);
bool is_unicode_white_space(char32_t c) noexcept;
// Removes leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace kovrel
