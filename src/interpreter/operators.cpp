// Binary and unary operators on values, and the equality of match arms.
//
// Operators apply only between like kinds; every pairing not handled here yields Null.
// Integer arithmetic wraps modulo 2^64 (done on unsigned values, so it is never undefined
// behaviour); the one message is the integer division-by-zero line.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "interpreter/arithmetic.h"
#include "interpreter/interpreter.h"
#include "support/output.h"

namespace kovrel {

namespace arithmetic {

// Besides printing, this yields Integer 0 rather than Null, so the surrounding expression carries
// on with a number. The printed line is why may_have_visible_effect in program.cpp counts a
// division by a possibly zero divisor as an effect.
Value division_by_zero() {
    err_line("Error: division by zero");
    return Value::integer(0);
}

// Exponentiation by squaring with wrapping multiplication; only the low 32 bits of the
// exponent count, read as unsigned (so a negative exponent is a large positive one).
std::int64_t integer_power(std::int64_t base, std::int64_t exponent) noexcept {
    // Starting at 1 makes any base to the power 0 give 1, including 0 to the power 0.
    std::uint64_t result = 1;
    std::uint64_t factor = static_cast<std::uint64_t>(base);
    // An exponent of -1 becomes 4294967295 here, and 2^32 becomes 0, which gives the result 1.
    std::uint32_t remaining = static_cast<std::uint32_t>(static_cast<std::uint64_t>(exponent));
    // Runs at most 32 times, once per bit up to the highest one set. For 3 to the power 5 (binary
    // 101): result 3, factor 9; bit clear, factor 81; result 3 * 81 = 243.
    while (remaining != 0) {
        if (remaining & 1u) result *= factor;
        factor *= factor;
        remaining >>= 1;
    }
    return wrap(result);
}

}  // namespace arithmetic

using namespace arithmetic;

namespace {

Value string_binary(std::string_view l, BinaryOp op, std::string_view r) {
    switch (op) {
        case BinaryOp::Add: {
            // The operands are only views, so the joined text is built in a new value, with the
            // total length given before the right part is appended.
            Value joined = Value::string(l, l.size() + r.size());
            joined.append_to_string(r);
            return joined;
        }
        case BinaryOp::Equal: return Value::boolean(l == r);
        case BinaryOp::NotEqual: return Value::boolean(l != r);
        // Strings have no ordering: "a" < "b" gives Null, not false.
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

// Both sides are already evaluated when they arrive, so && and || here skip no script code; any
// short-circuiting has to happen before the call.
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

// The kind check comes before the operator is looked at, so even == and != between unlike kinds
// give Null: 1 == 1.0 is neither true nor false. It also lets the switch read both operands by the
// left one's kind.
Value apply_binary(const Value& left, TokenKind op, const Value& right) {
    if (left.kind() != right.kind()) return Value();
    const BinaryOp bop = arithmetic::binary_op(op);
    switch (left.kind()) {
        case ValueKind::Integer: return integer_binary(left.as_integer(), bop, right.as_integer());
        case ValueKind::Float: return float_binary(left.as_float(), bop, right.as_float());
        case ValueKind::String: return string_binary(left.as_string(), bop, right.as_string());
        case ValueKind::Boolean: return boolean_binary(left.as_boolean(), bop, right.as_boolean());
        // Equality is not defined for these either, so comparing Null with Null gives Null;
        // match_equal differs there.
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

// `not` accepts every kind through truthiness and always gives a Boolean, while minus works on
// numbers only.
Value apply_unary(TokenKind op, const Value& operand) {
    if (op == TokenKind::KwNot) return Value::boolean(!is_truthy(operand));
    if (op != TokenKind::Minus) return Value();
    switch (operand.kind()) {
        case ValueKind::Integer:
            // Subtracting as unsigned keeps the smallest int64 defined: it negates to itself.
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

// Unlike apply_binary this always answers yes or no, so unlike kinds simply do not match: Integer
// 1 fails against a Float 1.0 pattern.
bool match_equal(const Value& subject, const Value& pattern) noexcept {
    if (subject.kind() != pattern.kind()) return false;
    switch (subject.kind()) {
        case ValueKind::Integer: return subject.as_integer() == pattern.as_integer();
        // The difference must be strictly below the tolerance; a NaN on either side makes the
        // comparison false.
        case ValueKind::Float: return std::fabs(subject.as_float() - pattern.as_float()) < float_tolerance;
        case ValueKind::String: return subject.as_string() == pattern.as_string();
        case ValueKind::Boolean: return subject.as_boolean() == pattern.as_boolean();
        case ValueKind::Null: return true;
        // These never match, even when subject and pattern are the same value.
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
