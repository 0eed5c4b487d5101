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

}  // namespace kovrel
