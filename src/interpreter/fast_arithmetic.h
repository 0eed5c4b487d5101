#pragma once
// apply_binary with the integer and float operations that loops spend their time on
// computed inline. Same results as apply_binary for every operand and operator.
#include <cstdint>

#include "interpreter/interpreter.h"

namespace kovrel {

[[nodiscard]] inline Value apply_binary_fast(const Value& left, TokenKind op, const Value& right) {
    if (left.is(ValueKind::Integer) && right.is(ValueKind::Integer)) {
        const std::int64_t l = left.as_integer();
        const std::int64_t r = right.as_integer();
        const auto ul = static_cast<std::uint64_t>(l);
        const auto ur = static_cast<std::uint64_t>(r);
        // A chain of tests rather than a partial switch over TokenKind; the compiler turns
        // it into a jump table all the same.
        if (op == TokenKind::Plus) return Value::integer(static_cast<std::int64_t>(ul + ur));
        if (op == TokenKind::Minus) return Value::integer(static_cast<std::int64_t>(ul - ur));
        if (op == TokenKind::Lt) return Value::boolean(l < r);
        if (op == TokenKind::LtEq) return Value::boolean(l <= r);
        if (op == TokenKind::Gt) return Value::boolean(l > r);
        if (op == TokenKind::GtEq) return Value::boolean(l >= r);
        if (op == TokenKind::EqEq) return Value::boolean(l == r);
        if (op == TokenKind::NotEq) return Value::boolean(l != r);
        if (op == TokenKind::Star) return Value::integer(static_cast<std::int64_t>(ul * ur));
        // A zero divisor (its message) and -1 (wrapping) are left to apply_binary.
        const bool plain_divisor = r > 0 || r < -1;
        if (op == TokenKind::Slash && plain_divisor) return Value::integer(l / r);
        if (op == TokenKind::Percent && plain_divisor) return Value::integer(l % r);
    } else if (left.is(ValueKind::Float) && right.is(ValueKind::Float)) {
        const double l = left.as_float();
        const double r = right.as_float();
        if (op == TokenKind::Plus) return Value::floating(l + r);
        if (op == TokenKind::Minus) return Value::floating(l - r);
        if (op == TokenKind::Star) return Value::floating(l * r);
        if (op == TokenKind::Slash) return Value::floating(l / r);
        if (op == TokenKind::Lt) return Value::boolean(l < r);
        if (op == TokenKind::LtEq) return Value::boolean(l <= r);
        if (op == TokenKind::Gt) return Value::boolean(l > r);
        if (op == TokenKind::GtEq) return Value::boolean(l >= r);
        // Equality, with its tolerance, and the rest: apply_binary.
    }
    return apply_binary(left, op, right);
}

}  // namespace kovrel
