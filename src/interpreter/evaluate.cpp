// Expression evaluation: one Expr to one Value. Operands are always evaluated left to right
// and all of them; an operation that does not apply yields Null, never an error.
#include <cstdint>
#include <vector>

#include "builtins/builtins.h"
#include "interpreter/dict.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/indexing.h"
#include "interpreter/interpreter.h"
#include "support/fatal.h"
#include "support/memory_budget.h"

namespace kovrel {

Value Interpreter::evaluate_node(const Expr& expr) {
    guard_stack();
    switch (expr.kind) {
        case ExprKind::IntegerLiteral: return Value::integer(expr.as<IntegerLiteralExpr>().value);
        case ExprKind::FloatLiteral: return Value::floating(expr.as<FloatLiteralExpr>().value);
        case ExprKind::StringLiteral: return expr.as<StringLiteralExpr>().value;
        case ExprKind::BooleanLiteral: return Value::boolean(expr.as<BooleanLiteralExpr>().value);
        case ExprKind::Variable: return env.lookup(expr.as<VariableExpr>().name);
        case ExprKind::Binary: return evaluate_binary(expr.as<BinaryExpr>());
        case ExprKind::Unary: {
            const auto& unary = expr.as<UnaryExpr>();
            const Value operand = evaluate(*unary.operand);
            return apply_unary(unary.op, operand);
        }
        case ExprKind::Call: return call_named(*this, expr.as<CallExpr>());
        case ExprKind::ArrayLiteral: return evaluate_array(expr.as<ArrayLiteralExpr>());
        case ExprKind::DictLiteral: return evaluate_dict(expr.as<DictLiteralExpr>());
        case ExprKind::Index: return evaluate_index(expr.as<IndexExpr>());
        case ExprKind::Range: return evaluate_range(expr.as<RangeExpr>());
    }
    return Value();
}

Value Interpreter::evaluate_binary(const BinaryExpr& expr) {
    // Variable operands are used where they lie, uncopied: the left one when the right one
    // is a variable or an integer literal (nothing can rebind it in between), the right one
    // always (nothing runs between reading it and applying the operator).
    const Expr& right_expr = *expr.right;
    if (expr.left->kind == ExprKind::Variable) {
        const Value& left = env.get(expr.left->as<VariableExpr>().name);
        if (right_expr.kind == ExprKind::Variable)
            return apply_binary_fast(left, expr.op, env.get(right_expr.as<VariableExpr>().name));
        if (right_expr.kind == ExprKind::IntegerLiteral)
            return apply_binary_fast(left, expr.op, Value::integer(right_expr.as<IntegerLiteralExpr>().value));
    }
    const Value left = evaluate(*expr.left);
    if (right_expr.kind == ExprKind::Variable)
        return apply_binary_fast(left, expr.op, env.get(right_expr.as<VariableExpr>().name));
    const Value right = evaluate(right_expr);
    return apply_binary_fast(left, expr.op, right);
}

Value Interpreter::evaluate_array(const ArrayLiteralExpr& expr) {
    std::vector<Value> items;
    items.reserve(expr.elements.size());
    for (const ExprPtr& element : expr.elements) items.push_back(evaluate(*element));
    return Value::array(std::move(items));
}

Value Interpreter::evaluate_dict(const DictLiteralExpr& expr) {
    Value dict = Value::dict();
    // Nothing the entries run can reach this new map, so one unshared reference serves all.
    DictMap& map = dict.dict_mut();
    for (const DictEntry& entry : expr.entries) {
        Value value = evaluate(*entry.value);
        map.set(entry.key, std::move(value));
    }
    return dict;
}

Value Interpreter::evaluate_index(const IndexExpr& expr) {
    // `a[i]`, `a[0]` and `record.name` read the container and the index where they lie:
    // a variable target when the index cannot rebind it, a variable or literal index always.
    const Expr& index_expr = *expr.index;
    const bool index_is_leaf = index_expr.kind == ExprKind::Variable ||
                               index_expr.kind == ExprKind::IntegerLiteral ||
                               index_expr.kind == ExprKind::StringLiteral;
    if (expr.target->kind == ExprKind::Variable && index_is_leaf) {
        const Value& target = env.get(expr.target->as<VariableExpr>().name);
        if (index_expr.kind == ExprKind::Variable)
            return index_value(target, env.get(index_expr.as<VariableExpr>().name));
        if (index_expr.kind == ExprKind::StringLiteral)
            return index_value(target, index_expr.as<StringLiteralExpr>().value);
        return index_value(target, Value::integer(index_expr.as<IntegerLiteralExpr>().value));
    }
    const Value target = evaluate(*expr.target);
    if (index_expr.kind == ExprKind::StringLiteral)
        return index_value(target, index_expr.as<StringLiteralExpr>().value);
    const Value index = evaluate(index_expr);
    return index_value(target, index);
}

Value Interpreter::evaluate_range(const RangeExpr& expr) {
    const Value start_value = evaluate(*expr.start);
    const Value end_value = evaluate(*expr.end);
    const auto start = to_int_arg(start_value);
    const auto end = to_int_arg(end_value);
    if (!start || !end) return Value();
    if (*start >= *end) return Value::array();
    const std::uint64_t count = static_cast<std::uint64_t>(*end) - static_cast<std::uint64_t>(*start);
    // Refuse before allocating: a range the budget cannot hold would otherwise only fail
    // (or be killed) after touching gigabytes.
    if (count > memory_budget() / sizeof(Value)) throw FatalError("out of memory");
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = *start; i < *end; ++i) items.push_back(Value::integer(i));
    return Value::array(std::move(items));
}

}  // namespace kovrel
