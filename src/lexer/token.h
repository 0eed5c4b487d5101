#pragma once
// The token vocabulary shared by the lexer and the parser.
//
// A token is a kind plus, for four kinds, a payload. Tokens carry no source position.
#include <cstdint>
#include <string>
#include <string_view>

namespace kovrel {

// The order is fixed: the numeric value of a kind is its position in this list.
enum class TokenKind : std::uint8_t {
    KwLet, KwDef, KwReturn, KwIf, KwElse, KwWhile, KwFor, KwIn, KwBreak, KwContinue,
    KwTrue, KwFalse, KwAnd, KwOr, KwNot, KwMatch, KwTry, KwCatch, KwGlobal,
    Ident, IntLit, FloatLit, StrLit,
    Plus, Minus, Star, Slash, Percent, StarStar,
    Eq, PlusEq, MinusEq, StarEq, SlashEq,
    EqEq, NotEq, Lt, Gt, LtEq, GtEq,
    LParen, RParen, LBrace, RBrace, LBracket, RBracket,
    Comma, Colon, Semicolon, Arrow, FatArrow, Dot, Question,
    Eof,
};
inline constexpr int token_kind_count = 54;
static_assert(static_cast<int>(TokenKind::Eof) == token_kind_count - 1);

// The six comparison operators, `==` to `>=`, which lie together in the list.
constexpr bool is_comparison_operator(TokenKind kind) { return kind >= TokenKind::EqEq && kind <= TokenKind::GtEq; }

// The kind's name as written in the source of this enum ("KwLet", "Plus", ...): for dumps and tests.
std::string_view token_kind_name(TokenKind kind);

// Sixteen bytes, so a large script's token array stays a few times the size of its text.
// Identifiers and string literals own no characters: they point into the script text, which
// must outlive the tokens (a script is tokenized and parsed while its text is held).
struct Token {
    TokenKind kind = TokenKind::Eof;
    std::uint64_t length : 56 = 0;  // Ident and StrLit: how many bytes `chars` points to
    union {
        const char* chars = nullptr;  // Ident and StrLit
        std::int64_t int_value;       // IntLit (never negative)
        double float_value;           // FloatLit
    };

    // Ident: the name. StrLit: the literal as written between its quotes, escapes and all;
    // for a literal left open, everything up to the end of the text.
    std::string_view text() const { return {chars, static_cast<std::size_t>(length)}; }
    // StrLit: the string the literal denotes (lexer.cpp, beside the rules for its end).
    std::string string_value() const;

    static Token simple(TokenKind k) { Token t; t.kind = k; return t; }
    static Token integer(std::int64_t v) { Token t; t.kind = TokenKind::IntLit; t.int_value = v; return t; }
    static Token floating(double v) { Token t; t.kind = TokenKind::FloatLit; t.float_value = v; return t; }
    // These two keep a view of `s`: its characters must outlive the token.
    static Token ident(std::string_view s) { return with_text(TokenKind::Ident, s); }
    static Token string(std::string_view written) { return with_text(TokenKind::StrLit, written); }
    static Token with_text(TokenKind k, std::string_view s) {
        Token t;
        t.kind = k;
        t.chars = s.data();
        t.length = s.size();
        return t;
    }
};
static_assert(sizeof(Token) == 16);

// Kinds equal, and for the payload kinds equal payloads: integers by value, floats by IEEE
// comparison (0.0 == -0.0, NaN equals nothing), identifiers byte for byte and string
// literals by the strings they denote.
bool operator==(const Token& a, const Token& b);

}  // namespace kovrel
