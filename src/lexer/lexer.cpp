#include "lexer/lexer.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "support/memory_budget.h"
#include "support/unicode.h"

namespace kovrel {

namespace {

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_ascii_word(unsigned char c) { return is_ascii_letter(c) || is_digit(c) || c == '_'; }

// The keyword spelled by `word`, or Ident. Dispatches on length and first letter, so a
// keyword costs one or two comparisons and never a string.
TokenKind keyword_kind(std::string_view word) {
    auto is = [&](std::string_view keyword) { return word == keyword; };
    switch (word.size()) {
        case 2:
            if (is("if")) return TokenKind::KwIf;
            if (is("in")) return TokenKind::KwIn;
            if (is("or")) return TokenKind::KwOr;
            break;
        case 3:
            switch (word[0]) {
                case 'l': if (is("let")) return TokenKind::KwLet; break;
                case 'd': if (is("def")) return TokenKind::KwDef; break;
                case 'f': if (is("for")) return TokenKind::KwFor; break;
                case 'a': if (is("and")) return TokenKind::KwAnd; break;
                case 'n': if (is("not")) return TokenKind::KwNot; break;
                case 't': if (is("try")) return TokenKind::KwTry; break;
                default: break;
            }
            break;
        case 4:
            if (is("else")) return TokenKind::KwElse;
            if (is("true")) return TokenKind::KwTrue;
            break;
        case 5:
            switch (word[0]) {
                case 'w': if (is("while")) return TokenKind::KwWhile; break;
                case 'b': if (is("break")) return TokenKind::KwBreak; break;
                case 'f': if (is("false")) return TokenKind::KwFalse; break;
                case 'm': if (is("match")) return TokenKind::KwMatch; break;
                case 'c': if (is("catch")) return TokenKind::KwCatch; break;
                default: break;
            }
            break;
        case 6:
            if (is("return")) return TokenKind::KwReturn;
            if (is("global")) return TokenKind::KwGlobal;
            break;
        case 8:
            if (is("continue")) return TokenKind::KwContinue;
            break;
        default: break;
    }
    return TokenKind::Ident;
}

// Decimal digits only, at most one ".", no sign: the forms the scanner collects.
double decimal_to_double(const char* first, const char* last) {
    double value = 0.0;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Too large for a double rounds to infinity; too small to be told from zero rounds to zero.
        while (first != last && *first == '0') ++first;
        bool integral_part = first != last && *first != '.';
        return integral_part ? std::numeric_limits<double>::infinity() : 0.0;
    }
    (void)end;
    return value;
}

// A large script's token array, or the string of a very long literal, runs to hundreds of
// megabytes written once, and faulting that in 4 KiB at a time costs more than scanning the text. Asking for huge pages on the array's interior cuts
// those faults by a factor of 512 where the kernel allows it; elsewhere this does nothing.
void prefer_huge_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    if (bytes < 4 * huge_page) return;
    auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge_page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

class Lexer {
public:
    Lexer(std::string_view text, std::vector<SourcePos>* positions)
        : text_(text), s_(reinterpret_cast<const unsigned char*>(text.data())), n_(text.size()),
          positions_(positions) {}

    std::vector<Token> run() {
        // Ordinary code averages four to five bytes per token; reserving for three means one
        // allocation for almost every script, and only dense text (operators, short names)
        // grows the array. Pages reserved but never written cost no resident memory.
        // The guess counts against the memory budget as if it were used, so it takes at most a
        // quarter of what is left: a huge script of long strings or comments must not be
        // refused memory for tokens it never makes.
        constexpr std::size_t quarter_per_token = 4 * sizeof(Token);
        const std::size_t guess = std::min(n_ / 3 + 1, SIZE_MAX / quarter_per_token);
        try {
            reserve(memory_left_up_to(guess * quarter_per_token) / quarter_per_token);  // at most the guess
        } catch (const std::bad_alloc&) {
            // The guess may exceed what memory allows while the real count does not: grow instead.
        }
        while (pos_ < n_) scan_one();
        token_start_ = n_;
        emit(TokenKind::Eof);
        // The array lives as long as the run: give back a guess that was far too high.
        if (tokens_.capacity() / 2 > tokens_.size() && tokens_.capacity() * sizeof(Token) > (std::size_t{64} << 20)) {
            try {
                tokens_.shrink_to_fit();
            } catch (const std::bad_alloc&) {
            }
        }
        return std::move(tokens_);
    }

private:
    // The character at `pos_ + ahead`, or -1 past the end. Only ASCII comparisons are made
    // on it, so a byte of a multi-byte character never matches.
    int peek(std::size_t ahead = 0) const { return pos_ + ahead < n_ ? s_[pos_ + ahead] : -1; }

    void reserve(std::size_t count) {
        tokens_.reserve(count);
        prefer_huge_pages(tokens_.data(), tokens_.capacity() * sizeof(Token));
        if (positions_ != nullptr) {
            positions_->reserve(count);
            prefer_huge_pages(positions_->data(), positions_->capacity() * sizeof(SourcePos));
        }
    }

    // Tokens are built in place: no temporary to construct and move for each one.
    Token& emit(TokenKind kind) {
        // Grown here rather than by the vector, so the larger array also gets huge pages.
        if (tokens_.size() == tokens_.capacity()) [[unlikely]] reserve(tokens_.size() < 64 ? 64 : tokens_.size() * 2);
        Token& token = tokens_.emplace_back();
        token.kind = kind;
        if (positions_ != nullptr) note_position();
        return token;
    }

    // Records where the token being emitted starts, counting the lines and characters
    // between the previous token's start and this one's: each byte of the text is looked at
    // once more, and only when positions are asked for.
    void note_position() {
        for (; counted_ < token_start_; ++counted_) {
            const unsigned char b = s_[counted_];
            if (b == '\n') {
                ++line_;
                column_ = 1;
            } else if ((b & 0xC0) != 0x80) {  // a continuation byte adds no character
                ++column_;
            }
        }
        constexpr std::uint64_t most = UINT32_MAX;
        positions_->push_back(SourcePos{static_cast<std::uint32_t>(line_ < most ? line_ : most),
                                        static_cast<std::uint32_t>(column_ < most ? column_ : most)});
    }

    // One character of look-ahead: consume `second` and emit `pair` when it follows,
    // otherwise emit `single` and leave the character for the next token.
    void one_or_two(char second, TokenKind pair, TokenKind single) {
        if (peek() == second) {
            ++pos_;
            emit(pair);
        } else {
            emit(single);
        }
    }

    void scan_one() {
        token_start_ = pos_;
        unsigned char c = s_[pos_++];
        switch (c) {
            case ' ': case '\t': case '\r': case '\n': return;
            case '#': skip_line_comment(); return;
            case '"': scan_string(); return;
            case '!': one_or_two('=', TokenKind::NotEq, TokenKind::KwNot); return;
            case '+': one_or_two('=', TokenKind::PlusEq, TokenKind::Plus); return;
            case '<': one_or_two('=', TokenKind::LtEq, TokenKind::Lt); return;
            case '>': one_or_two('=', TokenKind::GtEq, TokenKind::Gt); return;
            case '-':
                if (peek() == '>') { ++pos_; emit(TokenKind::Arrow); return; }
                one_or_two('=', TokenKind::MinusEq, TokenKind::Minus);
                return;
            case '*':
                if (peek() == '*') { ++pos_; emit(TokenKind::StarStar); return; }
                one_or_two('=', TokenKind::StarEq, TokenKind::Star);
                return;
            case '=':
                if (peek() == '>') { ++pos_; emit(TokenKind::FatArrow); return; }
                one_or_two('=', TokenKind::EqEq, TokenKind::Eq);
                return;
            case '/':
                if (peek() == '*') { ++pos_; skip_block_comment(); return; }
                one_or_two('=', TokenKind::SlashEq, TokenKind::Slash);
                return;
            case '%': emit(TokenKind::Percent); return;
            case '(': emit(TokenKind::LParen); return;
            case ')': emit(TokenKind::RParen); return;
            case ',': emit(TokenKind::Comma); return;
            case '.': emit(TokenKind::Dot); return;
            case ':': emit(TokenKind::Colon); return;
            case ';': emit(TokenKind::Semicolon); return;
            case '?': emit(TokenKind::Question); return;
            case '[': emit(TokenKind::LBracket); return;
            case ']': emit(TokenKind::RBracket); return;
            case '{': emit(TokenKind::LBrace); return;
            case '}': emit(TokenKind::RBrace); return;
            default:
                if (is_digit(c)) scan_number(pos_ - 1);
                else if (is_ascii_letter(c) || c == '_') scan_word(pos_ - 1);
                // Anything else, each byte of a non-ASCII character included, begins no token.
                return;
        }
    }

    void skip_line_comment() {
        const void* newline = std::memchr(s_ + pos_, '\n', n_ - pos_);
        pos_ = newline ? static_cast<std::size_t>(static_cast<const unsigned char*>(newline) - s_) + 1 : n_;
    }

    // Called just after "/*": the opener's "*" cannot close the comment. Unterminated
    // comments run to the end of the text.
    void skip_block_comment() {
        while (pos_ < n_) {
            const void* star = std::memchr(s_ + pos_, '*', n_ - pos_);
            if (!star) break;
            pos_ = static_cast<std::size_t>(static_cast<const unsigned char*>(star) - s_) + 1;
            if (peek() == '/') {
                ++pos_;
                return;
            }
        }
        pos_ = n_;
    }

    // Called just after the opening quote. The token keeps the literal as written; its
    // value is decoded once, when the parser builds the string (Token::string_value).
    // A backslash takes the character after it along, so an escaped quote ends nothing.
    // The search for the closing quote only moves forward, so a literal costs time
    // linear in its length however many escapes it holds.
    void scan_string() {
        const std::size_t start = pos_;
        std::size_t quote = find('"', pos_);
        for (;;) {
            const void* backslash = std::memchr(s_ + pos_, '\\', quote - pos_);
            if (!backslash) {
                pos_ = quote;
                break;
            }
            pos_ = static_cast<std::size_t>(static_cast<const unsigned char*>(backslash) - s_) + 2;
            if (pos_ >= n_) {  // the backslash or the character it takes is the last one
                pos_ = n_;
                break;
            }
            if (pos_ > quote) quote = find('"', pos_);  // that quote was escaped
        }
        Token& token = emit(TokenKind::StrLit);
        token.chars = text_.data() + start;
        token.length = pos_ - start;
        if (pos_ < n_) ++pos_;  // the closing quote; an unterminated literal ends with the text
    }

    // The position of the next `c` at or after `from`, or the end of the text.
    std::size_t find(char c, std::size_t from) const {
        const void* found = std::memchr(s_ + from, c, n_ - from);
        return found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - s_) : n_;
    }

    void scan_number(std::size_t start) {
        while (pos_ < n_ && is_digit(s_[pos_])) ++pos_;
        // A "." belongs to the literal only when a digit follows it: "1..5" and "3.x" keep it apart.
        if (peek() == '.' && pos_ + 1 < n_ && is_digit(s_[pos_ + 1])) {
            pos_ += 2;
            while (pos_ < n_ && is_digit(s_[pos_])) ++pos_;
            emit(TokenKind::FloatLit).float_value = decimal_to_double(text_.data() + start, text_.data() + pos_);
            return;
        }
        constexpr std::uint64_t max_int = std::numeric_limits<std::int64_t>::max();
        std::uint64_t value = 0;
        for (std::size_t i = start; i < pos_; ++i) {
            unsigned digit = s_[i] - '0';
            if (value > (max_int - digit) / 10) {
                // Beyond the integer range the literal denotes the nearest double.
                emit(TokenKind::FloatLit).float_value = decimal_to_double(text_.data() + start, text_.data() + pos_);
                return;
            }
            value = value * 10 + digit;
        }
        emit(TokenKind::IntLit).int_value = static_cast<std::int64_t>(value);
    }

    void scan_word(std::size_t start) {
        for (;;) {
            while (pos_ < n_ && is_ascii_word(s_[pos_])) ++pos_;
            if (pos_ >= n_ || s_[pos_] < 0x80) break;
            std::size_t length = 0;
            char32_t c = decode_utf8(text_, pos_, length);
            if (!is_unicode_alphanumeric(c)) break;
            pos_ += length;
        }
        std::string_view word = text_.substr(start, pos_ - start);
        TokenKind kind = keyword_kind(word);
        Token& token = emit(kind);
        if (kind == TokenKind::Ident) {
            token.chars = word.data();
            token.length = word.size();
        }
    }

    std::string_view text_;
    const unsigned char* s_;
    std::size_t n_;
    std::size_t pos_ = 0;
    std::vector<Token> tokens_;
    // Positions, when asked for: where the token being scanned starts, and how far the line
    // and column count has got.
    std::vector<SourcePos>* positions_;
    std::size_t token_start_ = 0;
    std::size_t counted_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t column_ = 1;
};

}  // namespace

// The escapes: \\ \n \r \t \". A backslash before any other character stands for itself
// and the character is kept; a backslash that ends an unterminated literal is dropped.
// The result is sized exactly before it is filled, so a long literal is copied once.
std::string Token::string_value() const {
    const std::string_view written = text();
    const char* const begin = written.data();
    const char* const end = begin + written.size();
    const char* backslash = static_cast<const char*>(std::memchr(begin, '\\', written.size()));

    auto escape_of = [](char c) -> char {
        switch (c) {
            case '\\': return '\\';
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            case '"': return '"';
            default: return 0;
        }
    };
    // Each escape is two characters that become one; the trailing backslash becomes none.
    std::size_t size = written.size();
    for (const char* p = backslash; p;) {
        if (p + 1 == end) {
            --size;
            break;
        }
        const bool escape = escape_of(p[1]) != 0;
        if (escape) --size;
        const char* next = p + (escape ? 2 : 1);
        p = static_cast<const char*>(std::memchr(next, '\\', static_cast<std::size_t>(end - next)));
    }

    std::string value;
    value.reserve(size);
    // A long literal fills fresh memory, which huge pages make several times cheaper to touch.
    prefer_huge_pages(value.data(), size);
    const char* run = begin;
    for (const char* p = backslash; p;) {
        value.append(run, static_cast<std::size_t>(p - run));
        if (p + 1 == end) {
            run = end;
            break;
        }
        const char escaped = escape_of(p[1]);
        value += escaped ? escaped : '\\';
        run = p + (escaped ? 2 : 1);
        p = static_cast<const char*>(std::memchr(run, '\\', static_cast<std::size_t>(end - run)));
    }
    value.append(run, static_cast<std::size_t>(end - run));
    return value;
}

std::vector<Token> tokenize(std::string_view text, std::vector<SourcePos>* positions) {
    if (positions != nullptr) positions->clear();
    return Lexer(text, positions).run();
}

}  // namespace kovrel
