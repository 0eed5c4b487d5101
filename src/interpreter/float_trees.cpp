/*
 * Decides where lowering may use unboxed float arithmetic. A scan walks the statements and marks,
 * by Symbol, names assigned something that shows floats and names assigned arrays with such
 * elements. The root tests then check an expression's shape and look its leaves up in those two
 * tables, so a scan has to come first; before it, only float literals show floats. Marks are never
 * removed and take no account of scope, so one name used in two functions shares its mark.
 */
#include "interpreter/float_trees.h"

#include <string_view>

#include "support/stack_guard.h"

namespace kovrel {

namespace {

// The operators a float tree's nodes apply.
bool is_arithmetic(TokenKind op) {
    return op == TokenKind::Plus || op == TokenKind::Minus || op == TokenKind::Star || op == TokenKind::Slash;
}

}  // namespace

// An element counts only when both array and index are plain variables: `a[i]` is a leaf, `a[0]`
// and `a[i + 1]` are not.
bool FloatTrees::is_leaf(const Expr& e) {
    if (e.kind == ExprKind::Variable || e.kind == ExprKind::FloatLiteral) return true;
    if (e.kind != ExprKind::Index) return false;
    const auto& x = e.as<IndexExpr>();
    return x.target->kind == ExprKind::Variable && x.index->kind == ExprKind::Variable;
}

int FloatTrees::height(const Expr& e, int depth, bool& shows) const {
    switch (e.kind) {
        case ExprKind::FloatLiteral: shows = true; return 0;
        case ExprKind::Variable: shows = shows || has(float_names_, e.as<VariableExpr>().name); return 0;
        case ExprKind::Index: {
            // This test also makes the cast of the target to VariableExpr below valid.
            if (!is_leaf(e)) return -1;
            shows = shows || has(float_arrays_, e.as<IndexExpr>().target->as<VariableExpr>().name);
            return 0;
        }
        case ExprKind::Binary: {
            const auto& b = e.as<BinaryExpr>();
            // With the root at depth 0, an operator at depth 15 still passes and its leaves lie at
            // 16; an operator at 16 is refused.
            if (!is_arithmetic(b.op) || depth >= max_height) return -1;
            const int left = height(*b.left, depth + 1, shows);
            if (left < 0) return -1;
            const int right = height(*b.right, depth + 1, shows);
            if (right < 0) return -1;
            return 1 + (left > right ? left : right);
        }
        default: return -1;
    }
}

bool FloatTrees::is_root(const Expr& e) const {
    if (e.kind != ExprKind::Binary) return false;
    const auto& b = e.as<BinaryExpr>();
    // The cheap tests first: most nodes fail one of them, and lowering asks at every operator.
    const auto is_arithmetic_node = [](const Expr& x) {
        return x.kind == ExprKind::Binary && is_arithmetic(x.as<BinaryExpr>().op);
    };
    if (is_comparison_operator(b.op)) {
        if (!is_arithmetic_node(*b.left)) return false;  // `k < a * b` is rare: no routines for it
    } else if (!is_arithmetic(b.op) || (!is_arithmetic_node(*b.left) && !is_arithmetic_node(*b.right))) {
        return false;
    }
    bool shows = false;
    // Both operands start at depth 1, one below the root, and `shows` is read last, once both have
    // added to it. For `a * 1.5 + b` the heights are 1 and 0 and the literal sets `shows`.
    return height(*b.left, 1, shows) >= 0 && height(*b.right, 1, shows) >= 0 && shows;
}

bool FloatTrees::is_leaf_root(const Expr& e) const {
    if (e.kind != ExprKind::Binary) return false;
    const auto& b = e.as<BinaryExpr>();
    if (!is_arithmetic(b.op) || !is_leaf(*b.left) || !is_leaf(*b.right)) return false;
    if (b.left->kind == ExprKind::FloatLiteral && b.right->kind == ExprKind::FloatLiteral) return false;
    bool shows = false;
    // The heights are dropped: both operands are known to be leaves, so the calls serve only to
    // set `shows`.
    height(*b.left, 1, shows);
    height(*b.right, 1, shows);
    return shows;
}

// Looser than height(): it asks whether a value is likely a Float, not whether it fits a tree.
// Unary minus, any index expression and a single float side are enough, so `n * -1.5` shows
// floats.
bool FloatTrees::shows_float(const Expr& e, int depth) const {
    // Bounds the recursion; a float nested deeper goes unnoticed, which costs only speed.
    if (depth > max_height) return false;
    switch (e.kind) {
        case ExprKind::FloatLiteral: return true;
        case ExprKind::Variable: return has(float_names_, e.as<VariableExpr>().name);
        case ExprKind::Index: {
            const auto& x = e.as<IndexExpr>();
            return x.target->kind == ExprKind::Variable && has(float_arrays_, x.target->as<VariableExpr>().name);
        }
        case ExprKind::Unary: {
            const auto& u = e.as<UnaryExpr>();
            return u.op == TokenKind::Minus && shows_float(*u.operand, depth + 1);
        }
        case ExprKind::Binary: {
            const auto& b = e.as<BinaryExpr>();
            return is_arithmetic(b.op) && (shows_float(*b.left, depth + 1) || shows_float(*b.right, depth + 1));
        }
        default: return false;
    }
}

void FloatTrees::add(std::vector<bool>& names, Symbol name) {
    // Growing to name + 1 makes the name's own slot the last: Symbol 5 in a table of 3 gives 6
    // entries, the new ones false.
    if (name >= names.size()) names.resize(static_cast<std::size_t>(name) + 1);
    names[name] = true;
}

void FloatTrees::note_assignment(Symbol name, const Expr& value) {
    if (shows_float(value, 0)) {
        add(float_names_, name);
        return;
    }
    if (value.kind == ExprKind::ArrayLiteral) {
        // Only direct elements count, so `[[1.5]]` leaves the name unmarked.
        for (const ExprPtr& element : value.as<ArrayLiteralExpr>().elements)
            if (shows_float(*element, 1)) {
                add(float_arrays_, name);
                return;
            }
    } else if (value.kind == ExprKind::Call) {
        // `a = push(a, 1.5)`, `a = set(a, i, 1.5)`: the array's elements show floats.
        const auto& call = value.as<CallExpr>();
        const std::string_view callee = symbol_name(call.callee);
        // The size test keeps back() off an empty list. The mark goes to the assigned name: `b =
        // push(a, 1.5)` marks b, not a.
        if ((callee == "push" || callee == "set") && call.args.size() >= 2 && shows_float(*call.args.back(), 1))
            add(float_arrays_, name);
    }
}

// One pass in source order: with `b = a` before `a = 1.5`, b stays unmarked.
void FloatTrees::scan(const StmtList& statements) {
    check_stack_depth();
    for (const StmtPtr& statement : statements) {
        if (!statement) continue;
        const Stmt& s = *statement;
        switch (s.kind) {
            case StmtKind::Let: note_assignment(s.as<LetStmt>().name, *s.as<LetStmt>().value); break;
            case StmtKind::Assign: note_assignment(s.as<AssignStmt>().name, *s.as<AssignStmt>().value); break;
            case StmtKind::CompoundAssign:
                // Only the scalar table is touched here, so `a += [1.5]` marks nothing.
                if (shows_float(*s.as<CompoundAssignStmt>().value, 0)) add(float_names_, s.as<CompoundAssignStmt>().name);
                break;
            case StmtKind::FunctionDef: scan(s.as<FunctionDefStmt>().body); break;
            case StmtKind::If:
                scan(s.as<IfStmt>().then_body);
                if (s.as<IfStmt>().else_body) scan(*s.as<IfStmt>().else_body);
                break;
            case StmtKind::While: scan(s.as<WhileStmt>().body); break;
            // The loop variable gets no mark, even when the loop runs over an array of floats.
            case StmtKind::For: scan(s.as<ForStmt>().body); break;
            case StmtKind::Match:
                for (const MatchArm& arm : s.as<MatchStmt>().arms) scan(arm.body);
                break;
            case StmtKind::Try:
                scan(s.as<TryStmt>().body);
                scan(s.as<TryStmt>().handler);
                break;
            case StmtKind::Return:
            case StmtKind::Break:
            case StmtKind::Continue:
            case StmtKind::Global:
            case StmtKind::ExprStmt:
                break;
        }
    }
}

}  // namespace kovrel
