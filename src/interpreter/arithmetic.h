#pragma once
// The operators on two Integers and on two Floats: their one definition, used by apply_binary
// (operators.cpp) and, inline with the operator often fixed, by the routines of common shapes
// (fast_arithmetic.h). Integer arithmetic wraps modulo 2^64 (done on unsigned values, so it
// is never undefined behaviour).
#include <array>
#include <cmath>
#include <cstdint>

#include "interpreter/value.h"
#include "lexer/token.h"

namespace kovrel::arithmetic {

// The operators apply_binary knows, so the per-kind switches below can be exhaustive.
enum class BinaryOp : std::uint8_t {
    Add, Subtract, Multiply, Divide, Remainder, Power,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, And, Or,
    NotAnOperator,
};

constexpr BinaryOp binary_op_of(TokenKind kind) {
    switch (kind) {
        case TokenKind::Plus: return BinaryOp::Add;
        case TokenKind::Minus: return BinaryOp::Subtract;
        case TokenKind::Star: return BinaryOp::Multiply;
        case TokenKind::Slash: return BinaryOp::Divide;
        case TokenKind::Percent: return BinaryOp::Remainder;
        case TokenKind::StarStar: return BinaryOp::Power;
        case TokenKind::EqEq: return BinaryOp::Equal;
        case TokenKind::NotEq: return BinaryOp::NotEqual;
        case TokenKind::Lt: return BinaryOp::Less;
        case TokenKind::Gt: return BinaryOp::Greater;
        case TokenKind::LtEq: return BinaryOp::LessEqual;
        case TokenKind::GtEq: return BinaryOp::GreaterEqual;
        case TokenKind::KwAnd: return BinaryOp::And;
        case TokenKind::KwOr: return BinaryOp::Or;
        case TokenKind::KwLet: case TokenKind::KwDef: case TokenKind::KwReturn: case TokenKind::KwIf:
        case TokenKind::KwElse: case TokenKind::KwWhile: case TokenKind::KwFor: case TokenKind::KwIn:
        case TokenKind::KwBreak: case TokenKind::KwContinue: case TokenKind::KwTrue:
        case TokenKind::KwFalse: case TokenKind::KwNot: case TokenKind::KwMatch: case TokenKind::KwTry:
        case TokenKind::KwCatch: case TokenKind::KwGlobal: case TokenKind::Ident: case TokenKind::IntLit:
        case TokenKind::FloatLit: case TokenKind::StrLit: case TokenKind::Eq: case TokenKind::PlusEq:
        case TokenKind::MinusEq: case TokenKind::StarEq: case TokenKind::SlashEq:
        case TokenKind::LParen: case TokenKind::RParen: case TokenKind::LBrace: case TokenKind::RBrace:
        case TokenKind::LBracket: case TokenKind::RBracket: case TokenKind::Comma: case TokenKind::Colon:
        case TokenKind::Semicolon: case TokenKind::Arrow: case TokenKind::FatArrow: case TokenKind::Dot:
        case TokenKind::Question: case TokenKind::Eof:
            return BinaryOp::NotAnOperator;
    }
    return BinaryOp::NotAnOperator;
}

constexpr auto binary_op_table = [] {
    std::array<BinaryOp, token_kind_count> table{};
    for (int i = 0; i < token_kind_count; ++i) table[i] = binary_op_of(static_cast<TokenKind>(i));
    return table;
}();

// Absolute tolerance of float equality: the double's machine epsilon, 2^-52.
constexpr double float_tolerance = 2.220446049250313e-16;

// Writes the division-by-zero line; the result of the division is the Integer 0.
[[gnu::cold, gnu::noinline]] Value division_by_zero();

inline std::int64_t wrap(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }

// Exponentiation by squaring with wrapping multiplication; only the low 32 bits of the
// exponent count, read as unsigned (so a negative exponent is a large positive one).
std::int64_t integer_power(std::int64_t base, std::int64_t exponent) noexcept;

// Division and remainder by a divisor other than 0, truncating.
[[gnu::always_inline]] inline std::int64_t integer_quotient(std::int64_t l, std::int64_t r) {
    if (r == -1) return wrap(0 - static_cast<std::uint64_t>(l));  // the smallest integer stays itself
    return l / r;
}
[[gnu::always_inline]] inline std::int64_t integer_remainder(std::int64_t l, std::int64_t r) {
    if (r == -1) return 0;
    return l % r;
}

// Add, Subtract, Multiply, and Divide and Remainder by a divisor other than 0, as a number.
[[gnu::always_inline]] inline std::int64_t integer_arithmetic(std::int64_t l, BinaryOp op, std::int64_t r) {
    const auto ul = static_cast<std::uint64_t>(l);
    const auto ur = static_cast<std::uint64_t>(r);
    switch (op) {
        case BinaryOp::Add: return wrap(ul + ur);
        case BinaryOp::Subtract: return wrap(ul - ur);
        case BinaryOp::Multiply: return wrap(ul * ur);
        case BinaryOp::Divide: return integer_quotient(l, r);
        case BinaryOp::Remainder: return integer_remainder(l, r);
        default: return 0;
    }
}

inline Value integer_binary(std::int64_t l, BinaryOp op, std::int64_t r) {
    switch (op) {
        case BinaryOp::Add:
        case BinaryOp::Subtract:
        case BinaryOp::Multiply:
            return Value::integer(integer_arithmetic(l, op, r));
        case BinaryOp::Divide:
            if (r == 0) return division_by_zero();
            return Value::integer(integer_quotient(l, r));
        case BinaryOp::Remainder:
            if (r == 0) return division_by_zero();
            return Value::integer(integer_remainder(l, r));
        case BinaryOp::Power: return Value::integer(integer_power(l, r));
        case BinaryOp::Equal: return Value::boolean(l == r);
        case BinaryOp::NotEqual: return Value::boolean(l != r);
        case BinaryOp::Less: return Value::boolean(l < r);
        case BinaryOp::Greater: return Value::boolean(l > r);
        case BinaryOp::LessEqual: return Value::boolean(l <= r);
        case BinaryOp::GreaterEqual: return Value::boolean(l >= r);
        case BinaryOp::And:
        case BinaryOp::Or:
        case BinaryOp::NotAnOperator:
            return Value();
    }
    return Value();
}

// The arithmetic operators on two Floats (Add to Power), as a number.
[[gnu::always_inline]] inline double float_arithmetic(double l, BinaryOp op, double r) {
    switch (op) {
        case BinaryOp::Add: return l + r;
        case BinaryOp::Subtract: return l - r;
        case BinaryOp::Multiply: return l * r;
        case BinaryOp::Divide: return l / r;
        case BinaryOp::Remainder: return std::fmod(l, r);
        case BinaryOp::Power: return std::pow(l, r);
        default: return 0.0;
    }
}

// The comparisons of two Floats (Equal to GreaterEqual).
[[gnu::always_inline]] inline bool float_comparison(double l, BinaryOp op, double r) {
    switch (op) {
        // A NaN difference fails both tests, so NaN is neither equal nor unequal.
        case BinaryOp::Equal: return std::fabs(l - r) < float_tolerance;
        case BinaryOp::NotEqual: return std::fabs(l - r) >= float_tolerance;
        case BinaryOp::Less: return l < r;
        case BinaryOp::Greater: return l > r;
        case BinaryOp::LessEqual: return l <= r;
        case BinaryOp::GreaterEqual: return l >= r;
        default: return false;
    }
}

inline Value float_binary(double l, BinaryOp op, double r) {
    switch (op) {
        case BinaryOp::Add:
        case BinaryOp::Subtract:
        case BinaryOp::Multiply:
        case BinaryOp::Divide:
        case BinaryOp::Remainder:
        case BinaryOp::Power:
            return Value::floating(float_arithmetic(l, op, r));
        case BinaryOp::Equal:
        case BinaryOp::NotEqual:
        case BinaryOp::Less:
        case BinaryOp::Greater:
        case BinaryOp::LessEqual:
        case BinaryOp::GreaterEqual:
            return Value::boolean(float_comparison(l, op, r));
        case BinaryOp::And:
        case BinaryOp::Or:
        case BinaryOp::NotAnOperator:
            return Value();
    }
    return Value();
}


// The BinaryOp of an operator token (NotAnOperator for any other token).
constexpr BinaryOp binary_op(TokenKind kind) { return binary_op_table[static_cast<std::size_t>(kind)]; }

}  // namespace kovrel::arithmetic
