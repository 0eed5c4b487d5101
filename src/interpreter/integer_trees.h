#pragma once
// Which arithmetic lowering builds as integer trees: `+ - * / %` nodes over variables,
// integer literals, elements `a[i]` and such nodes, which run on unboxed 64-bit integers
// (node_routines.cpp) and make one Integer at their root. As with float trees
// (float_trees.h), nothing in such a tree has an effect, so when an operand turns out not to
// be an Integer, or a divisor is 0, the root evaluates the tree again by its plain routines,
// with exactly their results, the division-by-zero line included.
//
// Lowering builds one where the tree has at least three operators: a node with operators
// on both sides, or on one side at two levels. Smaller shapes have routines that already
// make their operand inline (node_routines.cpp), and a float tree takes precedence.
#include "parser/ast.h"

namespace kovrel::integer_trees {

// Nodes below a root at most this far: the integer routines recurse without a stack check.
inline constexpr int max_height = 16;

// Whether `e` is the root of an integer tree.
[[nodiscard]] bool is_root(const Expr& e);

}  // namespace kovrel::integer_trees
