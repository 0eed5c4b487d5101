/*
 * Gives each token kind a printable name and decides when two tokens are equal. Both functions are
 * stateless and start from the kind: it selects the name, and it tells the comparison which
 * payload of the token may be read. Identifiers are compared through the text they point to, while
 * string literals are first decoded by Token::string_value.
 */
#include "lexer/token.h"

namespace kovrel {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added. The views refer to string literals and stay valid for the whole run.
std::string_view token_kind_name(TokenKind kind) {
    switch (kind) {
        case TokenKind::KwLet: return "KwLet";
        case TokenKind::KwDef: return "KwDef";
        case TokenKind::KwReturn: return "KwReturn";
        case TokenKind::KwIf: return "KwIf";
        case TokenKind::KwElse: return "KwElse";
        case TokenKind::KwWhile: return "KwWhile";
        case TokenKind::KwFor: return "KwFor";
        case TokenKind::KwIn: return "KwIn";
        case TokenKind::KwBreak: return "KwBreak";
        case TokenKind::KwContinue: return "KwContinue";
        case TokenKind::KwTrue: return "KwTrue";
        case TokenKind::KwFalse: return "KwFalse";
        case TokenKind::KwAnd: return "KwAnd";
        case TokenKind::KwOr: return "KwOr";
        case TokenKind::KwNot: return "KwNot";
        case TokenKind::KwMatch: return "KwMatch";
        case TokenKind::KwTry: return "KwTry";
        case TokenKind::KwCatch: return "KwCatch";
        case TokenKind::KwGlobal: return "KwGlobal";
        case TokenKind::Ident: return "Ident";
        case TokenKind::IntLit: return "IntLit";
        case TokenKind::FloatLit: return "FloatLit";
        case TokenKind::StrLit: return "StrLit";
        case TokenKind::Plus: return "Plus";
        case TokenKind::Minus: return "Minus";
        case TokenKind::Star: return "Star";
        case TokenKind::Slash: return "Slash";
        case TokenKind::Percent: return "Percent";
        case TokenKind::StarStar: return "StarStar";
        case TokenKind::Eq: return "Eq";
        case TokenKind::PlusEq: return "PlusEq";
        case TokenKind::MinusEq: return "MinusEq";
        case TokenKind::StarEq: return "StarEq";
        case TokenKind::SlashEq: return "SlashEq";
        case TokenKind::EqEq: return "EqEq";
        case TokenKind::NotEq: return "NotEq";
        case TokenKind::Lt: return "Lt";
        case TokenKind::Gt: return "Gt";
        case TokenKind::LtEq: return "LtEq";
        case TokenKind::GtEq: return "GtEq";
        case TokenKind::LParen: return "LParen";
        case TokenKind::RParen: return "RParen";
        case TokenKind::LBrace: return "LBrace";
        case TokenKind::RBrace: return "RBrace";
        case TokenKind::LBracket: return "LBracket";
        case TokenKind::RBracket: return "RBracket";
        case TokenKind::Comma: return "Comma";
        case TokenKind::Colon: return "Colon";
        case TokenKind::Semicolon: return "Semicolon";
        case TokenKind::Arrow: return "Arrow";
        case TokenKind::FatArrow: return "FatArrow";
        case TokenKind::Dot: return "Dot";
        case TokenKind::Question: return "Question";
        case TokenKind::Eof: return "Eof";
    }
    return "?";  // not a declared kind: only reachable through a bad cast
}

// The kinds must be compared first, because the kind says which union member holds the payload. It
// also keeps number types apart: the literal 1 is an IntLit and 1.0 a FloatLit, so they differ.
bool operator==(const Token& a, const Token& b) {
    if (a.kind != b.kind) return false;
    // Only four kinds carry a payload; for the rest the kind is the whole token.
    if (a.kind == TokenKind::IntLit) return a.int_value == b.int_value;
    if (a.kind == TokenKind::FloatLit) return a.float_value == b.float_value;
    // Compares characters, not addresses, so the same name at two places in a script, or in two
    // scripts, is equal.
    if (a.kind == TokenKind::Ident) return a.text() == b.text();
    // Different spellings can be equal: \q and \\q both decode to a backslash and a q. Each
    // comparison builds two temporary strings.
    if (a.kind == TokenKind::StrLit) return a.string_value() == b.string_value();
    return true;
}

}  // namespace kovrel
