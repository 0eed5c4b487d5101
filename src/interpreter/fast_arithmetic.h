#pragma once
// apply_binary with the integer operations that loops spend their time on computed inline.
// Same results as apply_binary for every operand and operator.
#include <cstdint>

#include "interpreter/interpreter.h"

namespace kovrel {

[[nodiscard]] inline Value apply_binary_fast(const Value& left, TokenKind op, const Value& right) {
    if (left.is(ValueKind::Integer) && right.is(ValueKind::Integer)) {
        const std::int64_t l = left.as_integer();
        const std::int64_t r = right.as_integer();
        const auto ul = static_cast<std::uint64_t>(l);
        const auto ur = static_cast<std::uint64_t>(r);
        if (op == TokenKind::Plus) return Value::integer(static_cast<std::int64_t>(ul + ur));
        if (op == TokenKind::Minus) return Value::integer(static_cast<std::int64_t>(ul - ur));
        if (op == TokenKind::Lt) return Value::boolean(l < r);
        if (op == TokenKind::LtEq) return Value::boolean(l <= r);
        if (op == TokenKind::Gt) return Value::boolean(l > r);
        if (op == TokenKind::GtEq) return Value::boolean(l >= r);
        if (op == TokenKind::EqEq) return Value::boolean(l == r);
        if (op == TokenKind::NotEq) return Value::boolean(l != r);
        if (op == TokenKind::Star) return Value::integer(static_cast<std::int64_t>(ul * ur));
    }
    return apply_binary(left, op, right);
}

}  // namespace kovrel
