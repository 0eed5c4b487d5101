#include "interpreter/integer_trees.h"

namespace kovrel::integer_trees {

namespace {

bool is_arithmetic(TokenKind op) {
    return op == TokenKind::Plus || op == TokenKind::Minus || op == TokenKind::Star || op == TokenKind::Slash ||
           op == TokenKind::Percent;
}

// The number of operators in the tree below and at `e`, or -1 when `e` cannot be in a tree
// (or lies past max_height). Stops at the first node that cannot.
int operators(const Expr& e, int depth) {
    switch (e.kind) {
        case ExprKind::Variable:
        case ExprKind::IntegerLiteral:
            return 0;
        case ExprKind::Index: {
            const auto& x = e.as<IndexExpr>();
            return x.target->kind == ExprKind::Variable && x.index->kind == ExprKind::Variable ? 0 : -1;
        }
        case ExprKind::Binary: {
            const auto& b = e.as<BinaryExpr>();
            if (!is_arithmetic(b.op) || depth >= max_height) return -1;
            const int left = operators(*b.left, depth + 1);
            if (left < 0) return -1;
            const int right = operators(*b.right, depth + 1);
            if (right < 0) return -1;
            return 1 + left + right;
        }
        default: return -1;
    }
}

}  // namespace

bool is_root(const Expr& e) {
    if (e.kind != ExprKind::Binary) return false;
    const auto& b = e.as<BinaryExpr>();
    // The cheap tests first: lowering asks at every operator.
    if (!is_arithmetic(b.op) || (b.left->kind != ExprKind::Binary && b.right->kind != ExprKind::Binary)) return false;
    return operators(e, 0) >= 3;
}

}  // namespace kovrel::integer_trees
