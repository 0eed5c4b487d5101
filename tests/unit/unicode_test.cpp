// UTF-8 validation and decoding, White_Space trimming, identifier characters.
#include <gtest/gtest.h>

#include <string>

#include "support/unicode.h"

namespace kovrel {
namespace {

TEST(Utf8, Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii text, longer than one eight-byte word", true},
        {"é € 𝄞", true},
        {"\xf4\x8f\xbf\xbf", true},           // U+10FFFF
        {"\xef\xbb\xbf", true},               // byte order mark is a character like any other
        {"\xff", false},
        {"\x80", false},                      // stray continuation byte
        {"\xc0\x80", false},                  // overlong NUL
        {"\xc1\xbf", false},                  // overlong
        {"\xe0\x9f\xbf", false},              // overlong three-byte form
        {"\xf0\x8f\xbf\xbf", false},          // overlong four-byte form
        {"\xed\xa0\x80", false},              // surrogate U+D800
        {"\xf4\x90\x80\x80", false},          // above U+10FFFF
        {"\xe2\x82", false},                  // truncated at the end
        {"\xe2\x82x", false},                 // truncated before ASCII
        {"abcdefgh\xff", false},              // right after a whole ASCII word
        {"abcdefghijklmno\xc3", false},
        {std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, DecodeAndAppendRoundTrip) {
    for (char32_t c : {U'\0', U'A', U'\u00e9', U'\u20ac', U'\U0001D11E', U'\U0010FFFF'}) {
        std::string bytes;
        append_utf8(bytes, c);
        std::size_t length = 0;
        EXPECT_EQ(decode_utf8(bytes, 0, length), c);
        EXPECT_EQ(length, bytes.size());
    }
}

TEST(Utf8, DecodingMalformedBytesAlwaysAdvances) {
    for (std::string bytes : {"\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\x80"}) {
        std::size_t length = 0;
        EXPECT_EQ(decode_utf8(bytes, 0, length), U'\uFFFD');
        EXPECT_EQ(length, 1u);
    }
}

TEST(WhiteSpace, Trim) {
    struct Case {
        std::string text, trimmed;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"  a b  ", "a b"},
        {"\t\n\v\f\rx\r\n", "x"},
        {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x\u0085", "x"},
        {"\u3000", ""},
        // Not White_Space: zero-width space, byte order mark, U+200B next to the range.
        {"\u200bx\ufeff", "\u200bx\ufeff"},
        {" é ", "é"},
        // A malformed tail is not white space and is kept.
        {" a\xe2\x80", "a\xe2\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << testing::PrintToString(c.text);
}

TEST(Unicode, IdentifierCharacters) {
    for (char32_t c : {U'a', U'Z', U'7', U'\u00e9', U'\u0661', U'\u216b', U'\u00b2', U'\u65e5', U'\u02b0'})
        EXPECT_TRUE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'_', U' ', U'$', U'\u20ac', U'\u00a0', U'\U0001F600', U'\u00bf'})
        EXPECT_FALSE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace kovrel
