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

// The kind's name as written in the source of this enum ("KwLet", "Plus", ...): for dumps and tests.
std::string_view token_kind_name(TokenKind kind);

struct Token {
    TokenKind kind = TokenKind::Eof;
    std::int64_t int_value = 0;   // IntLit (never negative)
    double float_value = 0.0;     // FloatLit
    std::string text;             // Ident and StrLit

    static Token simple(TokenKind k) { Token t; t.kind = k; return t; }
    static Token integer(std::int64_t v) { Token t; t.kind = TokenKind::IntLit; t.int_value = v; return t; }
    static Token floating(double v) { Token t; t.kind = TokenKind::FloatLit; t.float_value = v; return t; }
    static Token ident(std::string s) { Token t; t.kind = TokenKind::Ident; t.text = std::move(s); return t; }
    static Token string(std::string s) { Token t; t.kind = TokenKind::StrLit; t.text = std::move(s); return t; }
};

// Kinds equal, and for the payload kinds equal payloads: integers by value, floats by IEEE
// comparison (0.0 == -0.0, NaN equals nothing), identifiers and strings byte for byte.
bool operator==(const Token& a, const Token& b);

}  // namespace kovrel
