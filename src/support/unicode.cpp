#include "support/unicode.h"

#include <unicode/uchar.h>

#include "support/icu_library.h"

namespace kovrel {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at text[pos], or 0 when it is not one
// (overlong forms, surrogates, values above U+10FFFF, truncated or stray bytes).
std::size_t sequence_length(std::string_view text, std::size_t pos) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size() - pos;
    unsigned char b0 = s[pos];
    if (b0 < 0x80) return 1;
    if (b0 < 0xC2) return 0;  // continuation byte or overlong two-byte lead
    if (b0 < 0xE0) return left >= 2 && is_continuation(s[pos + 1]) ? 2 : 0;
    if (b0 < 0xF0) {
        if (left < 3 || !is_continuation(s[pos + 1]) || !is_continuation(s[pos + 2])) return 0;
        unsigned char b1 = s[pos + 1];
        if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
        if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (b0 < 0xF5) {
        if (left < 4 || !is_continuation(s[pos + 1]) || !is_continuation(s[pos + 2]) ||
            !is_continuation(s[pos + 3]))
            return 0;
        unsigned char b1 = s[pos + 1];
        if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        // Most script text is ASCII: check eight bytes at a time.
        while (pos + 8 <= n) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word |= std::uint64_t{s[pos + i]} << (8 * i);
            if (word & 0x8080808080808080ULL) break;
            pos += 8;
        }
        if (pos >= n) break;
        if (s[pos] < 0x80) {
            ++pos;
            continue;
        }
        std::size_t len = sequence_length(text, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

// Robust against malformed input as well: a byte that starts no well-formed sequence
// decodes as U+FFFD with length 1, so a caller always makes progress.
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& length) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    if (pos >= text.size()) {
        length = 0;
        return replacement_character;
    }
    std::size_t len = sequence_length(text, pos);
    switch (len) {
        case 1:
            length = 1;
            return s[pos];
        case 2:
            length = 2;
            return (char32_t{s[pos] & 0x1Fu} << 6) | (s[pos + 1] & 0x3Fu);
        case 3:
            length = 3;
            return (char32_t{s[pos] & 0x0Fu} << 12) | (char32_t{s[pos + 1] & 0x3Fu} << 6) |
                   (s[pos + 2] & 0x3Fu);
        case 4:
            length = 4;
            return (char32_t{s[pos] & 0x07u} << 18) | (char32_t{s[pos + 1] & 0x3Fu} << 12) |
                   (char32_t{s[pos + 2] & 0x3Fu} << 6) | (s[pos + 3] & 0x3Fu);
        default:
            length = 1;
            return replacement_character;
    }
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement_character;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_unicode_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    auto code = static_cast<UChar32>(c);
    const IcuLibrary& icu = icu_library();
    if (icu.has_binary_property(code, UCHAR_ALPHABETIC)) return true;
    switch (icu.char_type(code)) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;  // ICU's category enum is open-ended (plain int8_t values)
    }
}

// The White_Space set is small and stable, so it is spelled out here rather than asked of ICU.
bool is_unicode_white_space(char32_t c) noexcept {
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    switch (c) {
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        char32_t c = decode_utf8(text, begin, len);
        if (!is_unicode_white_space(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character: at most three continuation bytes.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t len = 0;
        char32_t c = decode_utf8(text, start, len);
        if (start + len != end || !is_unicode_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace kovrel
