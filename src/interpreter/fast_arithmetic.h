#pragma once
// apply_binary with the integer and float operations computed inline, from their one
// definition (arithmetic.h): with the operator known where it is called, one operation is
// left. Same results as apply_binary for every operand and operator.
#include "interpreter/arithmetic.h"
#include "interpreter/interpreter.h"

namespace kovrel {

[[nodiscard, gnu::always_inline]] inline Value apply_binary_fast(const Value& left, TokenKind op, const Value& right) {
    if (left.is(ValueKind::Integer) && right.is(ValueKind::Integer))
        return arithmetic::integer_binary(left.as_integer(), arithmetic::binary_op(op), right.as_integer());
    if (left.is(ValueKind::Float) && right.is(ValueKind::Float))
        return arithmetic::float_binary(left.as_float(), arithmetic::binary_op(op), right.as_float());
    return apply_binary(left, op, right);
}

// apply_binary_fast with a number literal on the right, given as the number. The literal's
// Value is made only on the way to apply_binary, in a frame of its own, so the caller's frame
// keeps no room for it (a recursion like `f(n - 1) + 1` holds that frame once per level).
[[gnu::noinline]] inline Value apply_binary_to_integer(const Value& left, TokenKind op, std::int64_t right) {
    return apply_binary(left, op, Value::integer(right));
}
[[gnu::noinline]] inline Value apply_binary_to_float(const Value& left, TokenKind op, double right) {
    return apply_binary(left, op, Value::floating(right));
}
[[nodiscard, gnu::always_inline]] inline Value apply_binary_fast(const Value& left, TokenKind op, std::int64_t right) {
    if (left.is(ValueKind::Integer))
        return arithmetic::integer_binary(left.as_integer(), arithmetic::binary_op(op), right);
    return apply_binary_to_integer(left, op, right);
}
[[nodiscard, gnu::always_inline]] inline Value apply_binary_fast(const Value& left, TokenKind op, double right) {
    if (left.is(ValueKind::Float)) return arithmetic::float_binary(left.as_float(), arithmetic::binary_op(op), right);
    return apply_binary_to_float(left, op, right);
}

}  // namespace kovrel
