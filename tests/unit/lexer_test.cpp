// Token streams for the scanner's rules, and token equality.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

#include "lexer/lexer.h"

namespace kovrel {
namespace {

// One word per token: the kind's name, with the payload in parentheses for the four payload
// kinds (floats with 17 significant digits, so the exact double shows).
std::string describe(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        out += token_kind_name(t.kind);
        switch (t.kind) {
            case TokenKind::Ident: out += "(" + std::string(t.text()) + ")"; break;
            case TokenKind::StrLit: out += "(" + t.string_value() + ")"; break;
            case TokenKind::IntLit: out += "(" + std::to_string(t.int_value) + ")"; break;
            case TokenKind::FloatLit: {
                char buf[64];
                std::snprintf(buf, sizeof buf, "(%.17g)", t.float_value);
                out += buf;
                break;
            }
            default: break;
        }
    }
    return out;
}

struct Case {
    std::string source;
    std::string expected;
};

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(describe(tokenize(c.source)), c.expected) << "source: " << c.source;
}

// Positions come beside the tokens, one per token, and change none of them. Columns count
// characters (a multi-byte letter or a tab is one); a carriage return is a character too.
TEST(Lexer, PositionsBesideTheTokens) {
    const std::string source = "gr\xc3\xb6\xc3\x9f" "e = 1\r\n\tx+\"a\nb\"#c\n  /*\n*/y";
    std::vector<SourcePos> positions;
    const std::vector<Token> tokens = tokenize(source, &positions);
    EXPECT_EQ(describe(tokens), describe(tokenize(source)));
    const std::vector<SourcePos> expected = {
        {1, 1}, {1, 7}, {1, 9},           // größe = 1
        {2, 2}, {2, 3}, {2, 4},           // x + "a\nb"
        {5, 3},                           // y after the comment
        {5, 4},                           // Eof
    };
    EXPECT_EQ(positions, expected);
    positions.push_back({9, 9});
    tokenize("", &positions);  // the table is replaced, not appended to
    EXPECT_EQ(positions, (std::vector<SourcePos>{{1, 1}}));
}

TEST(Lexer, BlankInputGivesEofAlone) {
    check_cases({
        {"", "Eof"},
        {" \t\r\n", "Eof"},
        {"# only a comment", "Eof"},
        {"# note\n1", "IntLit(1) Eof"},
        {"/* block */ # line\n", "Eof"},
    });
}

TEST(Lexer, OperatorsAndPunctuation) {
    check_cases({
        {"+ - * / % ** =", "Plus Minus Star Slash Percent StarStar Eq Eof"},
        {"+= -= *= /= == != < > <= >=", "PlusEq MinusEq StarEq SlashEq EqEq NotEq Lt Gt LtEq GtEq Eof"},
        {"(){}[],:;->=>.?", "LParen RParen LBrace RBrace LBracket RBracket Comma Colon Semicolon Arrow FatArrow Dot Question Eof"},
        {"a=b", "Ident(a) Eq Ident(b) Eof"},
        {"x+=1", "Ident(x) PlusEq IntLit(1) Eof"},
        {"f()->x", "Ident(f) LParen RParen Arrow Ident(x) Eof"},
        // A token is never longer than two characters.
        {"**=", "StarStar Eq Eof"},
        {"===", "EqEq Eq Eof"},
        {"<=>", "LtEq Gt Eof"},
        {"--", "Minus Minus Eof"},
        {"->=", "Arrow Eq Eof"},
        {"=>=", "FatArrow Eq Eof"},
        {"!==", "NotEq Eq Eof"},
        {"//", "Slash Slash Eof"},
        // A one-character operator at the very end.
        {"a <", "Ident(a) Lt Eof"},
        {"-", "Minus Eof"},
        {"*", "Star Eof"},
        {"/", "Slash Eof"},
        {"=", "Eq Eof"},
    });
}

TEST(Lexer, BangAndNotAreTheSameToken) {
    check_cases({
        {"!", "KwNot Eof"},
        {"not", "KwNot Eof"},
        {"!x", "KwNot Ident(x) Eof"},
        {"not x", "KwNot Ident(x) Eof"},
        {"!!", "KwNot KwNot Eof"},
    });
}

TEST(Lexer, Keywords) {
    check_cases({
        {"let def return if else while for in break continue",
         "KwLet KwDef KwReturn KwIf KwElse KwWhile KwFor KwIn KwBreak KwContinue Eof"},
        {"true false and or not match try catch global",
         "KwTrue KwFalse KwAnd KwOr KwNot KwMatch KwTry KwCatch KwGlobal Eof"},
        // Near misses stay identifiers.
        {"letter Let if_ lets i returns globals", "Ident(letter) Ident(Let) Ident(if_) Ident(lets) Ident(i) Ident(returns) Ident(globals) Eof"},
    });
}

TEST(Lexer, Identifiers) {
    check_cases({
        {"a1 _ _tmp", "Ident(a1) Ident(_) Ident(_tmp) Eof"},
        {"naïve", "Ident(naïve) Eof"},
        {"aé", "Ident(aé) Eof"},
        // A non-ASCII letter cannot begin an identifier.
        {"é", "Eof"},
        {"éa", "Ident(a) Eof"},
        // Continuing characters: Alphabetic, and the numeric categories Nd, Nl and No.
        {"x١٢", "Ident(x١٢) Eof"},
        {"xⅫ", "Ident(xⅫ) Eof"},
        {"x²", "Ident(x²) Eof"},
        {"x日本", "Ident(x日本) Eof"},
        // Not alphanumeric: ends the identifier and is then skipped.
        {"a€b", "Ident(a) Ident(b) Eof"},
        {"a\u00A0b", "Ident(a) Ident(b) Eof"},
        {"a😀", "Ident(a) Eof"},
        {"1a", "IntLit(1) Ident(a) Eof"},
    });
}

TEST(Lexer, NumberLiterals) {
    check_cases({
        {"0 42 007", "IntLit(0) IntLit(42) IntLit(7) Eof"},
        {"9223372036854775807", "IntLit(9223372036854775807) Eof"},
        {"0.1", "FloatLit(0.10000000000000001) Eof"},
        {"1.5", "FloatLit(1.5) Eof"},
        {"00.50", "FloatLit(0.5) Eof"},
        // The "." joins the literal only when a digit follows it.
        {"1.", "IntLit(1) Dot Eof"},
        {"1..5", "IntLit(1) Dot Dot IntLit(5) Eof"},
        {"1.5.2", "FloatLit(1.5) Dot IntLit(2) Eof"},
        {"3.x", "IntLit(3) Dot Ident(x) Eof"},
        {"3.é", "IntLit(3) Dot Eof"},
        {"1e5", "IntLit(1) Ident(e5) Eof"},
        {".5", "Dot IntLit(5) Eof"},
        {"-5", "Minus IntLit(5) Eof"},
        {"0x1F", "IntLit(0) Ident(x1F) Eof"},
        {"1_000", "IntLit(1) Ident(_000) Eof"},
    });
}

TEST(Lexer, IntegerBeyondRangeBecomesNearestFloat) {
    check_cases({
        {"9223372036854775808", "FloatLit(9.2233720368547758e+18) Eof"},
        {"18446744073709551616", "FloatLit(1.8446744073709552e+19) Eof"},
        {"99999999999999999999", "FloatLit(1e+20) Eof"},
        {"00000000000000000000009223372036854775807", "IntLit(9223372036854775807) Eof"},
    });
    auto huge = tokenize(std::string(400, '9'));
    ASSERT_EQ(huge.size(), 2u);
    EXPECT_EQ(huge[0].kind, TokenKind::FloatLit);
    EXPECT_EQ(huge[0].float_value, std::numeric_limits<double>::infinity());
}

TEST(Lexer, FloatsBeyondDoubleRangeRoundToInfinityOrZero) {
    auto big = tokenize(std::string(400, '9') + ".5");
    ASSERT_EQ(big[0].kind, TokenKind::FloatLit);
    EXPECT_EQ(big[0].float_value, std::numeric_limits<double>::infinity());
    auto tiny = tokenize("0." + std::string(400, '0') + "1");
    ASSERT_EQ(tiny[0].kind, TokenKind::FloatLit);
    EXPECT_EQ(tiny[0].float_value, 0.0);
    auto subnormal = tokenize("0." + std::string(309, '0') + "1");  // 1e-310
    ASSERT_EQ(subnormal[0].kind, TokenKind::FloatLit);
    EXPECT_GT(subnormal[0].float_value, 0.0);
    EXPECT_LT(subnormal[0].float_value, std::numeric_limits<double>::min());
}

TEST(Lexer, StringLiterals) {
    check_cases({
        {R"("")", "StrLit() Eof"},
        {R"("hello world")", "StrLit(hello world) Eof"},
        {"\"a\\\\b\\nc\\td\\re\\\"f\"", "StrLit(a\\b\nc\td\re\"f) Eof"},
        // An unknown escape keeps both characters.
        {R"("\q")", "StrLit(\\q) Eof"},
        {R"("\é")", "StrLit(\\é) Eof"},
        {R"("\\q")", "StrLit(\\q) Eof"},
        // Line breaks and anything else stand for themselves.
        {"\"two\nlines\"", "StrLit(two\nlines) Eof"},
        {"\"# not a comment /* nor this */\"", "StrLit(# not a comment /* nor this */) Eof"},
        {"\"日本 😀\"", "StrLit(日本 😀) Eof"},
        // Unterminated: ends with the text; a trailing backslash is dropped.
        {"\"open", "StrLit(open) Eof"},
        {"\"open\\", "StrLit(open) Eof"},
        {"\"ends with escaped quote\\\"", "StrLit(ends with escaped quote\") Eof"},
        {"\"", "StrLit() Eof"},
        {R"("a"b"c")", "StrLit(a) Ident(b) StrLit(c) Eof"},
        // An escape right before a quote: the quote is escaped, or the pair was and the quote closes.
        {R"("\"" x)", "StrLit(\") Ident(x) Eof"},
        {R"("\\" x)", "StrLit(\\) Ident(x) Eof"},
        {R"("\\\"" x)", "StrLit(\\\") Ident(x) Eof"},
        {R"("a\"b\"c" x "d")", "StrLit(a\"b\"c) Ident(x) StrLit(d) Eof"},
        {"\"open\\\\", "StrLit(open\\) Eof"},
    });
}

TEST(Lexer, Comments) {
    check_cases({
        {"1 # two\n3", "IntLit(1) IntLit(3) Eof"},
        {"1 #", "IntLit(1) Eof"},
        {"/**/1", "IntLit(1) Eof"},
        {"/***/1", "IntLit(1) Eof"},
        {"1/*x*/2", "IntLit(1) IntLit(2) Eof"},
        {"/* multi\nline */x", "Ident(x) Eof"},
        // The opener's "*" does not close the comment.
        {"/*/ 1", "Eof"},
        {"/* open", "Eof"},
        {"/* open *", "Eof"},
        // Comments do not nest.
        {"/* a /* b */ c */", "Ident(c) Star Slash Eof"},
        {"a/ *b", "Ident(a) Slash Star Ident(b) Eof"},
    });
}

TEST(Lexer, SkippedCharacters) {
    check_cases({
        {"a && b", "Ident(a) Ident(b) Eof"},
        {"$ & ' @ \\ ^ ` | ~", "Eof"},
        {std::string("a\0b\x01\x7f", 5), "Ident(a) Ident(b) Eof"},
        {"€ ½ 😀", "Eof"},
        {"a\r\nb", "Ident(a) Ident(b) Eof"},
    });
}

// The front end only hands over valid UTF-8, but the scanner must not misbehave on any bytes.
TEST(Lexer, MalformedUtf8IsSkippedOutsideStrings) {
    check_cases({
        {"a\xff" "b", "Ident(a) Ident(b) Eof"},
        {"a\xc3", "Ident(a) Eof"},
        {"a\xe2\x82", "Ident(a) Eof"},
        {"\x80\xbf" "1", "IntLit(1) Eof"},
        {"x\xed\xa0\x80y", "Ident(x) Ident(y) Eof"},
    });
    auto tokens = tokenize("\"\xff\xfe\"");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].string_value(), "\xff\xfe");
}

TEST(Lexer, EndsWithExactlyOneEof) {
    for (const char* source : {"", "x", "\"open", "/* open", "1.", "a -", "é"}) {
        auto tokens = tokenize(source);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().kind, TokenKind::Eof) << source;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) EXPECT_NE(tokens[i].kind, TokenKind::Eof) << source;
    }
}

TEST(Token, Equality) {
    struct EqualityCase {
        Token a, b;
        bool equal;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<EqualityCase> cases = {
        {Token::ident("x"), Token::ident("x"), true},
        {Token::ident("x"), Token::ident("y"), false},
        {Token::ident("x"), Token::string("x"), false},
        {Token::string(""), Token::string(""), true},
        {Token::string("a"), Token::string("A"), false},
        // String literals compare by the strings they denote, not as written.
        {Token::string("\\n"), Token::string("\n"), true},
        {Token::string("\\q"), Token::string("\\\\q"), true},
        {Token::string("\\n"), Token::string("\\\\n"), false},
        {Token::integer(1), Token::integer(1), true},
        {Token::integer(1), Token::integer(2), false},
        {Token::integer(1), Token::floating(1.0), false},
        {Token::floating(0.0), Token::floating(-0.0), true},
        {Token::floating(nan), Token::floating(nan), false},
        {Token::floating(0.5), Token::floating(0.25), false},
        {Token::simple(TokenKind::Plus), Token::simple(TokenKind::Plus), true},
        {Token::simple(TokenKind::Plus), Token::simple(TokenKind::Minus), false},
        {Token::simple(TokenKind::Eof), Token::simple(TokenKind::Eof), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << describe({c.a}) << " vs " << describe({c.b});
        EXPECT_EQ(c.b == c.a, c.equal) << describe({c.b}) << " vs " << describe({c.a});
    }
}

// Dumps and test failures name kinds: each name must be its own.
TEST(Token, KindNamesAreDistinct) {
    std::set<std::string_view> names;
    for (int k = 0; k < token_kind_count; ++k) names.insert(token_kind_name(static_cast<TokenKind>(k)));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(token_kind_count));
    EXPECT_EQ(token_kind_name(TokenKind::KwLet), "KwLet");
    EXPECT_EQ(token_kind_name(TokenKind::Eof), "Eof");
}

}  // namespace
}  // namespace kovrel
