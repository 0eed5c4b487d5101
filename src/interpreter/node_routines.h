#pragma once
// The routine each execution-tree node runs, chosen once when lowering builds the node.
#include "interpreter/exec_tree.h"

namespace kovrel::exec {

// With `general`, the general routine of the node's kind; else the routine for its shape
// (node_routines.cpp lists the shapes). The node's children must be in place.
[[nodiscard]] EvalRoutine eval_routine_for(const Expr& node, bool general);
// The routine that tests `node` as a condition (an If's or a While's, or a side of a
// ComparisonPair).
[[nodiscard]] TestRoutine test_routine_for(const Expr& node, bool general);
// Whether `left op right` is an `and` tested through its two comparisons when routines are
// chosen by shape: lowering then builds it as a ComparisonPair.
[[nodiscard]] bool tests_as_comparison_pair(const Expr& left, TokenKind op, const Expr& right);
[[nodiscard]] ExecRoutine exec_routine_for(const Stmt& node, bool general);
// The routine that evaluates a float tree's node to a double (its children in place).
[[nodiscard]] FloatRoutine float_routine_for(const FloatNode& node);
// The routine that evaluates an integer tree's node to an int64 (its children in place).
[[nodiscard]] IntegerRoutine integer_routine_for(const IntegerNode& node);
// The routine for the statement's shape when every warning it can give comes from the
// routines of its expressions (warning_routines.h).
[[nodiscard]] ExecRoutine statement_routine_with_warnings(const Stmt& node);

}  // namespace kovrel::exec
