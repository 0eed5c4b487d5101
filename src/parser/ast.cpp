/*
 * Frees syntax trees, makes deep copies of them and spells their operators. Freeing starts in the
 * two deleters, which hand a tree to a loop that works through nodes held in a per-thread list;
 * the list and its flag are the only state kept here. Copying goes back and forth between clone,
 * which carries over the source position, and clone_node, which rebuilds one node by its kind.
 * Both halves switch over the node kinds, so a new kind needs a case in each of them.
 */
#include "parser/ast.h"

#include <vector>

#include "support/memory_budget.h"
#include "support/stack_guard.h"

namespace kovrel {

// ---------------------------------------------------------------------------------------
// Destruction. Trees can be as deep as the parser allows (long operator chains, deeply
// nested brackets and blocks), far deeper than a recursive destructor could go on an
// ordinary stack. So no node destroys its children itself: the deleter frees each child
// before freeing the node, by recursion to a small depth and below that through a worklist
// that one loop per thread drains. A deleter called while that loop runs (a child's
// unique_ptr) only adds to the list.

namespace {

// A node waiting to be freed. The entry is its only owner, since the pointer was released from its
// unique_ptr, so dropping an entry without freeing it would leak the whole subtree.
struct PendingNode {
    void* node;
    // Tells drain whether to cast the untyped pointer back to Stmt or to Expr; it must match the
    // type the pointer had when it was stored.
    bool is_stmt;
};

// Used as a stack: the node added last is freed first. Being thread-local it needs no lock, and
// each thread frees its own trees independently.
thread_local std::vector<PendingNode> pending;
// True while drain is running on this thread. The deleters read it to choose between adding to the
// list and starting the loop.
thread_local bool draining = false;

// Declared ahead because the push helpers and these two call each other. Each takes ownership of
// the node; depth counts the levels of recursion since the node that drain took from the list.
void free_one(Expr* e, unsigned depth) noexcept;
void free_one(Stmt* s, unsigned depth) noexcept;

// Children are freed by recursion while it stays shallow (cheaper than the list), and put on
// the worklist below that depth, so that no tree, however deep, can exhaust the stack.
constexpr unsigned recursion_limit = 128;

// Takes the child out of its parent and frees or queues it. release() leaves the parent's pointer
// null, so deleting the parent later does not reach the child again. With a limit of 128, free_one
// runs at depths 0 to 128, and a node at depth 128 queues its children, which start again at 0. A
// chain of 300 nodes is thus freed in three rounds of 129, 129 and 42.
void push_child(unsigned depth, ExprPtr& child) noexcept {
    if (!child) return;
    if (depth < recursion_limit) free_one(child.release(), depth + 1);
    else pending.push_back({child.release(), false});
}

// The same for the statements of a body. The vector keeps its now null elements until the parent
// is deleted, and destroying those calls no deleter.
void push_children(unsigned depth, StmtList& list) noexcept {
    for (StmtPtr& s : list) {
        if (!s) continue;
        if (depth < recursion_limit) free_one(s.release(), depth + 1);
        else pending.push_back({s.release(), true});
    }
}

void push_children(unsigned depth, std::vector<ExprPtr>& list) noexcept {
    for (ExprPtr& e : list) push_child(depth, e);
}

// The cast makes delete work on the concrete class, so T must be the class that the node's kind
// stands for; any other choice is undefined behaviour.
template <class T> void free_expr(Expr* e) { delete static_cast<T*>(e); }
template <class T> void free_stmt(Stmt* s) { delete static_cast<T*>(s); }

// Empties the child pointers, then deletes the node. A child left in place here would still be
// freed during a drain, because its deleter would queue it, but it would miss the cheaper
// recursion.
void free_one(Expr* e, unsigned depth) noexcept {
    switch (e->kind) {
        case ExprKind::IntegerLiteral: return free_expr<IntegerLiteralExpr>(e);
        case ExprKind::FloatLiteral: return free_expr<FloatLiteralExpr>(e);
        case ExprKind::StringLiteral: return free_expr<StringLiteralExpr>(e);
        case ExprKind::BooleanLiteral: return free_expr<BooleanLiteralExpr>(e);
        case ExprKind::Variable: return free_expr<VariableExpr>(e);
        case ExprKind::Binary: {
            auto& b = e->as<BinaryExpr>();
            push_child(depth, b.left);
            push_child(depth, b.right);
            return free_expr<BinaryExpr>(e);
        }
        case ExprKind::Unary:
            push_child(depth, e->as<UnaryExpr>().operand);
            return free_expr<UnaryExpr>(e);
        case ExprKind::Call:
            push_children(depth, e->as<CallExpr>().args);
            return free_expr<CallExpr>(e);
        case ExprKind::ArrayLiteral:
            push_children(depth, e->as<ArrayLiteralExpr>().elements);
            return free_expr<ArrayLiteralExpr>(e);
        case ExprKind::DictLiteral:
            // Only the value is a child node; the key is destroyed together with its entry.
            for (DictEntry& entry : e->as<DictLiteralExpr>().entries) push_child(depth, entry.value);
            return free_expr<DictLiteralExpr>(e);
        case ExprKind::Index: {
            auto& i = e->as<IndexExpr>();
            push_child(depth, i.target);
            push_child(depth, i.index);
            return free_expr<IndexExpr>(e);
        }
        case ExprKind::Range: {
            auto& r = e->as<RangeExpr>();
            push_child(depth, r.start);
            push_child(depth, r.end);
            return free_expr<RangeExpr>(e);
        }
    }
}

// Statements and expressions share one depth count, so a tree that alternates between them is held
// to the same limit.
void free_one(Stmt* s, unsigned depth) noexcept {
    switch (s->kind) {
        case StmtKind::Let:
            push_child(depth, s->as<LetStmt>().value);
            return free_stmt<LetStmt>(s);
        case StmtKind::Assign:
            push_child(depth, s->as<AssignStmt>().value);
            return free_stmt<AssignStmt>(s);
        case StmtKind::CompoundAssign:
            push_child(depth, s->as<CompoundAssignStmt>().value);
            return free_stmt<CompoundAssignStmt>(s);
        case StmtKind::FunctionDef:
            push_children(depth, s->as<FunctionDefStmt>().body);
            return free_stmt<FunctionDefStmt>(s);
        case StmtKind::If: {
            auto& i = s->as<IfStmt>();
            push_child(depth, i.condition);
            push_children(depth, i.then_body);
            // No else branch and an empty one are different states; only a present list may be
            // dereferenced.
            if (i.else_body) push_children(depth, *i.else_body);
            return free_stmt<IfStmt>(s);
        }
        case StmtKind::While: {
            auto& w = s->as<WhileStmt>();
            push_child(depth, w.condition);
            push_children(depth, w.body);
            return free_stmt<WhileStmt>(s);
        }
        case StmtKind::For: {
            auto& f = s->as<ForStmt>();
            push_child(depth, f.iterable);
            push_children(depth, f.body);
            return free_stmt<ForStmt>(s);
        }
        case StmtKind::Match: {
            auto& m = s->as<MatchStmt>();
            push_child(depth, m.subject);
            for (MatchArm& arm : m.arms) {
                // The pattern may be null, which push_child skips, as it does for a return without
                // a value.
                push_child(depth, arm.pattern);
                push_children(depth, arm.body);
            }
            return free_stmt<MatchStmt>(s);
        }
        case StmtKind::Try: {
            auto& t = s->as<TryStmt>();
            push_children(depth, t.body);
            push_children(depth, t.handler);
            return free_stmt<TryStmt>(s);
        }
        case StmtKind::Return:
            push_child(depth, s->as<ReturnStmt>().value);
            return free_stmt<ReturnStmt>(s);
        case StmtKind::Break: return free_stmt<BreakStmt>(s);
        case StmtKind::Continue: return free_stmt<ContinueStmt>(s);
        case StmtKind::Global: return free_stmt<GlobalStmt>(s);
        case StmtKind::ExprStmt:
            push_child(depth, s->as<ExprStmt>().expr);
            return free_stmt<ExprStmt>(s);
    }
}

// Frees the tree under one root. It is entered only when no loop is running on this thread, and it
// returns once everything beneath the root is gone. The functions it calls are noexcept, so a
// refused allocation while the list grows would end the process instead of reaching a handler.
void drain(PendingNode first) noexcept {
    // Releasing memory must never be refused by the allocation budget.
    UnlimitedAllocationScope unlimited;
    // Must be set before the first node is freed: a deleter called from a node's destructor would
    // otherwise start a second loop inside this one.
    draining = true;
    pending.push_back(first);
    while (!pending.empty()) {
        // Copied and removed before it is freed, because free_one may add entries, and growing the
        // vector would invalidate a reference into it.
        PendingNode next = pending.back();
        pending.pop_back();
        if (next.is_stmt) free_one(static_cast<Stmt*>(next.node), 0);
        else free_one(static_cast<Expr*>(next.node), 0);
    }
    // Cleared only when the list is empty, so the next deleter call starts a loop of its own.
    draining = false;
}

// Must agree with free_one: true only for kinds that it deletes without pushing a child. A kind
// with children listed as a leaf would be freed outside drain, where anything queued below the
// recursion limit would have no loop to free it.
bool is_leaf(const Expr& e) {
    switch (e.kind) {
        case ExprKind::IntegerLiteral:
        case ExprKind::FloatLiteral:
        case ExprKind::StringLiteral:
        case ExprKind::BooleanLiteral:
        case ExprKind::Variable: return true;
        case ExprKind::Binary:
        case ExprKind::Unary:
        case ExprKind::Call:
        case ExprKind::ArrayLiteral:
        case ExprKind::DictLiteral:
        case ExprKind::Index:
        case ExprKind::Range: return false;
    }
    // False is the cautious answer, since drain can also take a node without children.
    return false;
}

}  // namespace

// A unique_ptr does not call its deleter for null, so the node can be read here. The test for a
// leaf spares literals and variables the cost of setting up a drain.
void ExprDeleter::operator()(Expr* e) const noexcept {
    if (draining) {
        UnlimitedAllocationScope unlimited;
        pending.push_back({e, false});
    } else if (is_leaf(*e)) {
        free_one(e, 0);  // frees nothing beneath it: no worklist needed
    } else {
        drain({e, false});
    }
}

// Has no shortcut for leaves: even a lone break goes through drain, with the same result.
void StmtDeleter::operator()(Stmt* s) const noexcept {
    if (draining) {
        UnlimitedAllocationScope unlimited;
        pending.push_back({s, true});
    } else {
        drain({s, true});
    }
}

// ---------------------------------------------------------------------------------------
// Deep copies. Recursive: a copy is only ever made of a tree the parser accepted, whose
// depth is bounded, and the stack guard turns anything deeper into a FatalError.

namespace {
// Elements must not be null. If copying one throws, the copies already in the vector are freed as
// it goes out of scope. The element call finds the outer clone through its argument's namespace,
// because the overloads declared here hide it from ordinary lookup.
std::vector<ExprPtr> clone(const std::vector<ExprPtr>& list) {
    std::vector<ExprPtr> out;
    out.reserve(list.size());
    for (const ExprPtr& e : list) out.push_back(clone(*e));
    return out;
}

// Keeps a missing else branch missing and an empty one empty, so the copy has the same shape as
// the source.
std::optional<StmtList> clone(const std::optional<StmtList>& list) {
    if (!list) return std::nullopt;
    return clone(*list);
}

// For the two places where null is meaningful: the pattern of a match arm and the value of a
// return. Other children are dereferenced directly and must be present.
ExprPtr clone_or_null(const ExprPtr& e) { return e ? clone(*e) : ExprPtr(); }
}  // namespace

namespace {
ExprPtr clone_node(const Expr& e);
StmtPtr clone_node(const Stmt& s);
}  // namespace

// Children are copied through this function too, not through clone_node alone, so every node of
// the copy gets its position and not just the root.
ExprPtr clone(const Expr& e) {
    ExprPtr copy = clone_node(e);
    set_source_position(*copy, source_position(e));
    return copy;
}

StmtPtr clone(const Stmt& s) {
    StmtPtr copy = clone_node(s);
    set_source_position(*copy, source_position(s));
    return copy;
}

namespace {

// The stack check comes first, before any deeper call, at every level. When it throws, the parts
// copied so far are owned by smart pointers and are freed during unwinding.
ExprPtr clone_node(const Expr& e) {
    check_stack_depth();
    switch (e.kind) {
        case ExprKind::IntegerLiteral: return make_expr<IntegerLiteralExpr>(e.as<IntegerLiteralExpr>().value);
        case ExprKind::FloatLiteral: return make_expr<FloatLiteralExpr>(e.as<FloatLiteralExpr>().value);
        // Strings are immutable while shared, so the copy may share the text.
        case ExprKind::StringLiteral: return make_expr<StringLiteralExpr>(e.as<StringLiteralExpr>().value);
        case ExprKind::BooleanLiteral: return make_expr<BooleanLiteralExpr>(e.as<BooleanLiteralExpr>().value);
        case ExprKind::Variable: return make_expr<VariableExpr>(e.as<VariableExpr>().name);
        case ExprKind::Binary: {
            const auto& b = e.as<BinaryExpr>();
            // C++ leaves open which operand is copied first; that is harmless here, as neither
            // copy depends on the other.
            return make_expr<BinaryExpr>(clone(*b.left), b.op, clone(*b.right));
        }
        case ExprKind::Unary: {
            const auto& u = e.as<UnaryExpr>();
            return make_expr<UnaryExpr>(u.op, clone(*u.operand));
        }
        case ExprKind::Call: {
            const auto& c = e.as<CallExpr>();
            return make_expr<CallExpr>(c.callee, clone(c.args));
        }
        case ExprKind::ArrayLiteral: return make_expr<ArrayLiteralExpr>(clone(e.as<ArrayLiteralExpr>().elements));
        case ExprKind::DictLiteral: {
            std::vector<DictEntry> entries;
            for (const DictEntry& entry : e.as<DictLiteralExpr>().entries) entries.push_back(clone(entry));
            return make_expr<DictLiteralExpr>(std::move(entries));
        }
        case ExprKind::Index: {
            const auto& i = e.as<IndexExpr>();
            return make_expr<IndexExpr>(clone(*i.target), clone(*i.index));
        }
        case ExprKind::Range: {
            const auto& r = e.as<RangeExpr>();
            return make_expr<RangeExpr>(clone(*r.start), clone(*r.end));
        }
    }
    // Reached only if the kind matches no case above; the literal 0 merely gives the function
    // something to return.
    return make_expr<IntegerLiteralExpr>(0);
}

}  // namespace

DictEntry clone(const DictEntry& entry) { return DictEntry{entry.key, clone(*entry.value)}; }

// A null pattern stays null in the copy, and the body is copied statement by statement.
MatchArm clone(const MatchArm& arm) { return MatchArm{clone_or_null(arm.pattern), clone(arm.body)}; }

namespace {

// The counterpart for statements, with the same stack check: nested blocks recurse through here,
// and the expressions they contain through the other overload.
StmtPtr clone_node(const Stmt& s) {
    check_stack_depth();
    switch (s.kind) {
        case StmtKind::Let: {
            const auto& l = s.as<LetStmt>();
            return make_stmt<LetStmt>(l.name, clone(*l.value));
        }
        case StmtKind::Assign: {
            const auto& a = s.as<AssignStmt>();
            return make_stmt<AssignStmt>(a.name, clone(*a.value));
        }
        case StmtKind::CompoundAssign: {
            const auto& c = s.as<CompoundAssignStmt>();
            return make_stmt<CompoundAssignStmt>(c.op, c.name, clone(*c.value));
        }
        case StmtKind::FunctionDef: {
            const auto& f = s.as<FunctionDefStmt>();
            return make_stmt<FunctionDefStmt>(f.name, f.params, clone(f.body));
        }
        case StmtKind::If: {
            const auto& i = s.as<IfStmt>();
            // The condition must be present, while the else branch goes through the overload for
            // optional lists.
            return make_stmt<IfStmt>(clone(*i.condition), clone(i.then_body), clone(i.else_body));
        }
        case StmtKind::While: {
            const auto& w = s.as<WhileStmt>();
            return make_stmt<WhileStmt>(clone(*w.condition), clone(w.body));
        }
        case StmtKind::For: {
            const auto& f = s.as<ForStmt>();
            return make_stmt<ForStmt>(f.variable, clone(*f.iterable), clone(f.body));
        }
        case StmtKind::Match: {
            const auto& m = s.as<MatchStmt>();
            std::vector<MatchArm> arms;
            arms.reserve(m.arms.size());
            for (const MatchArm& arm : m.arms) arms.push_back(clone(arm));
            return make_stmt<MatchStmt>(clone(*m.subject), std::move(arms));
        }
        case StmtKind::Try: {
            const auto& t = s.as<TryStmt>();
            return make_stmt<TryStmt>(clone(t.body), t.catch_name, clone(t.handler));
        }
        // A return without a value is copied as one without a value.
        case StmtKind::Return: return make_stmt<ReturnStmt>(clone_or_null(s.as<ReturnStmt>().value));
        case StmtKind::Break: return make_stmt<BreakStmt>();
        case StmtKind::Continue: return make_stmt<ContinueStmt>();
        case StmtKind::Global: return make_stmt<GlobalStmt>(s.as<GlobalStmt>().name);
        case StmtKind::ExprStmt: return make_stmt<ExprStmt>(clone(*s.as<ExprStmt>().expr));
    }
    return make_stmt<BreakStmt>();
}

}  // namespace

// Every entry must be non-null, since each is dereferenced; freeing is more lenient and skips null
// entries.
StmtList clone(const StmtList& list) {
    StmtList out;
    out.reserve(list.size());
    for (const StmtPtr& s : list) out.push_back(clone(*s));
    return out;
}

// Gives one fixed spelling per kind, which need not be the script's own: the lexer turns both !
// and not into KwNot, so either prints as "not". The views refer to static text.
std::string_view operator_text(TokenKind kind) {
    switch (kind) {
        case TokenKind::KwOr: return "or";
        case TokenKind::KwAnd: return "and";
        case TokenKind::KwNot: return "not";
        case TokenKind::EqEq: return "==";
        case TokenKind::NotEq: return "!=";
        case TokenKind::Lt: return "<";
        case TokenKind::Gt: return ">";
        case TokenKind::LtEq: return "<=";
        case TokenKind::GtEq: return ">=";
        case TokenKind::Plus: return "+";
        case TokenKind::Minus: return "-";
        case TokenKind::Star: return "*";
        case TokenKind::Slash: return "/";
        case TokenKind::Percent: return "%";
        case TokenKind::StarStar: return "**";
        case TokenKind::PlusEq: return "+=";
        case TokenKind::MinusEq: return "-=";
        case TokenKind::StarEq: return "*=";
        case TokenKind::SlashEq: return "/=";
        // These kinds are listed instead of using a default, so that a compiler can warn about a
        // new one. They fall through to the kind's name: Eq gives "Eq", not "=".
        case TokenKind::KwLet: case TokenKind::KwDef: case TokenKind::KwReturn: case TokenKind::KwIf:
        case TokenKind::KwElse: case TokenKind::KwWhile: case TokenKind::KwFor: case TokenKind::KwIn:
        case TokenKind::KwBreak: case TokenKind::KwContinue: case TokenKind::KwTrue: case TokenKind::KwFalse:
        case TokenKind::KwMatch: case TokenKind::KwTry: case TokenKind::KwCatch: case TokenKind::KwGlobal:
        case TokenKind::Ident: case TokenKind::IntLit: case TokenKind::FloatLit: case TokenKind::StrLit:
        case TokenKind::Eq: case TokenKind::LParen: case TokenKind::RParen: case TokenKind::LBrace:
        case TokenKind::RBrace: case TokenKind::LBracket: case TokenKind::RBracket: case TokenKind::Comma:
        case TokenKind::Colon: case TokenKind::Semicolon: case TokenKind::Arrow: case TokenKind::FatArrow:
        case TokenKind::Dot: case TokenKind::Question: case TokenKind::Eof:
            break;
    }
    return token_kind_name(kind);  // never an operator in a well-formed tree
}

}  // namespace kovrel
