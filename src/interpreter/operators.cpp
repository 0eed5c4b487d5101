// Binary and unary operators on values, and the equality of match arms.
//
// Operators apply only between like kinds; every pairing not handled here yields Null.
// Integer arithmetic wraps modulo 2^64 (done on unsigned values, so it is never undefined
// behaviour); the one message is the integer division-by-zero line.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "interpreter/interpreter.h"
#include "support/output.h"

namespace kovrel {

namespace {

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

Value division_by_zero() {
    err_line("Error: division by zero");
    return Value::integer(0);
}

std::int64_t wrap(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }

// Exponentiation by squaring with wrapping multiplication; only the low 32 bits of the
// exponent count, read as unsigned (so a negative exponent is a large positive one).
std::int64_t integer_power(std::int64_t base, std::int64_t exponent) {
    std::uint64_t result = 1;
    std::uint64_t factor = static_cast<std::uint64_t>(base);
    std::uint32_t remaining = static_cast<std::uint32_t>(static_cast<std::uint64_t>(exponent));
    while (remaining != 0) {
        if (remaining & 1u) result *= factor;
        factor *= factor;
        remaining >>= 1;
    }
    return wrap(result);
}

Value integer_binary(std::int64_t l, BinaryOp op, std::int64_t r) {
    const auto ul = static_cast<std::uint64_t>(l);
    const auto ur = static_cast<std::uint64_t>(r);
    switch (op) {
        case BinaryOp::Add: return Value::integer(wrap(ul + ur));
        case BinaryOp::Subtract: return Value::integer(wrap(ul - ur));
        case BinaryOp::Multiply: return Value::integer(wrap(ul * ur));
        case BinaryOp::Divide:
            if (r == 0) return division_by_zero();
            if (r == -1) return Value::integer(wrap(0 - ul));  // the smallest integer stays itself
            return Value::integer(l / r);
        case BinaryOp::Remainder:
            if (r == 0) return division_by_zero();
            if (r == -1) return Value::integer(0);
            return Value::integer(l % r);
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

Value float_binary(double l, BinaryOp op, double r) {
    switch (op) {
        case BinaryOp::Add: return Value::floating(l + r);
        case BinaryOp::Subtract: return Value::floating(l - r);
        case BinaryOp::Multiply: return Value::floating(l * r);
        case BinaryOp::Divide: return Value::floating(l / r);
        case BinaryOp::Remainder: return Value::floating(std::fmod(l, r));
        case BinaryOp::Power: return Value::floating(std::pow(l, r));
        // A NaN difference fails both tests, so NaN is neither equal nor unequal.
        case BinaryOp::Equal: return Value::boolean(std::fabs(l - r) < float_tolerance);
        case BinaryOp::NotEqual: return Value::boolean(std::fabs(l - r) >= float_tolerance);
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

Value string_binary(std::string_view l, BinaryOp op, std::string_view r) {
    switch (op) {
        case BinaryOp::Add: {
            Value joined = Value::string(l, l.size() + r.size());
            joined.append_to_string(r);
            return joined;
        }
        case BinaryOp::Equal: return Value::boolean(l == r);
        case BinaryOp::NotEqual: return Value::boolean(l != r);
        case BinaryOp::Subtract:
        case BinaryOp::Multiply:
        case BinaryOp::Divide:
        case BinaryOp::Remainder:
        case BinaryOp::Power:
        case BinaryOp::Less:
        case BinaryOp::Greater:
        case BinaryOp::LessEqual:
        case BinaryOp::GreaterEqual:
        case BinaryOp::And:
        case BinaryOp::Or:
        case BinaryOp::NotAnOperator:
            return Value();
    }
    return Value();
}

Value boolean_binary(bool l, BinaryOp op, bool r) {
    switch (op) {
        case BinaryOp::And: return Value::boolean(l && r);
        case BinaryOp::Or: return Value::boolean(l || r);
        case BinaryOp::Equal: return Value::boolean(l == r);
        case BinaryOp::NotEqual: return Value::boolean(l != r);
        case BinaryOp::Add:
        case BinaryOp::Subtract:
        case BinaryOp::Multiply:
        case BinaryOp::Divide:
        case BinaryOp::Remainder:
        case BinaryOp::Power:
        case BinaryOp::Less:
        case BinaryOp::Greater:
        case BinaryOp::LessEqual:
        case BinaryOp::GreaterEqual:
        case BinaryOp::NotAnOperator:
            return Value();
    }
    return Value();
}

}  // namespace

Value apply_binary(const Value& left, TokenKind op, const Value& right) {
    if (left.kind() != right.kind()) return Value();
    const BinaryOp bop = binary_op_table[static_cast<std::size_t>(op)];
    switch (left.kind()) {
        case ValueKind::Integer: return integer_binary(left.as_integer(), bop, right.as_integer());
        case ValueKind::Float: return float_binary(left.as_float(), bop, right.as_float());
        case ValueKind::String: return string_binary(left.as_string(), bop, right.as_string());
        case ValueKind::Boolean: return boolean_binary(left.as_boolean(), bop, right.as_boolean());
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Null:
        case ValueKind::Error:
            return Value();
    }
    return Value();
}

Value apply_unary(TokenKind op, const Value& operand) {
    if (op == TokenKind::KwNot) return Value::boolean(!is_truthy(operand));
    if (op != TokenKind::Minus) return Value();
    switch (operand.kind()) {
        case ValueKind::Integer:
            return Value::integer(wrap(0 - static_cast<std::uint64_t>(operand.as_integer())));
        case ValueKind::Float: return Value::floating(-operand.as_float());
        case ValueKind::String:
        case ValueKind::Boolean:
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Null:
        case ValueKind::Error:
            return Value();
    }
    return Value();
}

bool match_equal(const Value& subject, const Value& pattern) noexcept {
    if (subject.kind() != pattern.kind()) return false;
    switch (subject.kind()) {
        case ValueKind::Integer: return subject.as_integer() == pattern.as_integer();
        case ValueKind::Float: return std::fabs(subject.as_float() - pattern.as_float()) < float_tolerance;
        case ValueKind::String: return subject.as_string() == pattern.as_string();
        case ValueKind::Boolean: return subject.as_boolean() == pattern.as_boolean();
        case ValueKind::Null: return true;
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Error:
            return false;
    }
    return false;
}

}  // namespace kovrel
