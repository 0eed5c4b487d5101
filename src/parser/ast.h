#pragma once
// The syntax tree: the only hand-over between the parser and the interpreter.
//
// Nodes are small structs, one per kind, that begin with their kind; code switches on the
// kind and casts (`as<BinaryExpr>()`). Parents own their children exclusively through
// ExprPtr / StmtPtr; there are no parent links. Every node records where it starts in the
// script (source_position / set_source_position below).
//
// Names are interned Symbols (parser/symbols.h); string literals and dictionary keys keep
// their text. The tree is plain data: the interpreter lowers it into an execution tree of
// its own (interpreter/lower.h) before anything runs, and never runs it directly.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lexer/token.h"
#include "parser/symbols.h"
#include "support/source_position.h"

namespace kovrel {

enum class ExprKind : std::uint8_t {
    IntegerLiteral, FloatLiteral, StringLiteral, BooleanLiteral, Variable,
    Binary, Unary, Call, ArrayLiteral, DictLiteral, Index, Range,
};

enum class StmtKind : std::uint8_t {
    Let, Assign, CompoundAssign, FunctionDef, If, While, For, Match, Try,
    Return, Break, Continue, Global, ExprStmt,
};

struct Expr;
struct Stmt;

struct ExprDeleter { void operator()(Expr* e) const noexcept; };
struct StmtDeleter { void operator()(Stmt* s) const noexcept; };
using ExprPtr = std::unique_ptr<Expr, ExprDeleter>;
using StmtPtr = std::unique_ptr<Stmt, StmtDeleter>;
using StmtList = std::vector<StmtPtr>;

struct Expr {
    const ExprKind kind;
    std::uint32_t column : 24 = 0;  // saturated at max_node_column
    std::uint32_t line = 0;
    explicit Expr(ExprKind k) : kind(k) {}
    template <class T> const T& as() const { return static_cast<const T&>(*this); }
    template <class T> T& as() { return static_cast<T&>(*this); }
};

struct IntegerLiteralExpr : Expr { std::int64_t value; explicit IntegerLiteralExpr(std::int64_t v) : Expr(ExprKind::IntegerLiteral), value(v) {} };
struct FloatLiteralExpr : Expr { double value; explicit FloatLiteralExpr(double v) : Expr(ExprKind::FloatLiteral), value(v) {} };
struct StringLiteralExpr : Expr { std::string value; explicit StringLiteralExpr(std::string v) : Expr(ExprKind::StringLiteral), value(std::move(v)) {} };
struct BooleanLiteralExpr : Expr { bool value; explicit BooleanLiteralExpr(bool v) : Expr(ExprKind::BooleanLiteral), value(v) {} };
struct VariableExpr : Expr { Symbol name; explicit VariableExpr(Symbol n) : Expr(ExprKind::Variable), name(n) {} };
struct BinaryExpr : Expr {
    TokenKind op;  // Or, And, EqEq, NotEq, Lt, Gt, LtEq, GtEq, Plus, Minus, Star, Slash, Percent, StarStar
    ExprPtr left, right;
    BinaryExpr(ExprPtr l, TokenKind o, ExprPtr r) : Expr(ExprKind::Binary), op(o), left(std::move(l)), right(std::move(r)) {}
};
struct UnaryExpr : Expr {
    TokenKind op;  // Minus or KwNot
    ExprPtr operand;
    UnaryExpr(TokenKind o, ExprPtr e) : Expr(ExprKind::Unary), op(o), operand(std::move(e)) {}
};
struct CallExpr : Expr {
    Symbol callee;
    std::vector<ExprPtr> args;
    CallExpr(Symbol c, std::vector<ExprPtr> a) : Expr(ExprKind::Call), callee(c), args(std::move(a)) {}
};
struct ArrayLiteralExpr : Expr {
    std::vector<ExprPtr> elements;
    explicit ArrayLiteralExpr(std::vector<ExprPtr> e) : Expr(ExprKind::ArrayLiteral), elements(std::move(e)) {}
};
struct DictEntry {
    Symbol key;  // the bare name written before ':'
    ExprPtr value;
};
struct DictLiteralExpr : Expr {
    std::vector<DictEntry> entries;  // source order; a repeated key appears twice
    explicit DictLiteralExpr(std::vector<DictEntry> e) : Expr(ExprKind::DictLiteral), entries(std::move(e)) {}
};
// Also member access: `x.name` is an Index whose index is a StringLiteral "name".
struct IndexExpr : Expr {
    ExprPtr target, index;
    IndexExpr(ExprPtr t, ExprPtr i) : Expr(ExprKind::Index), target(std::move(t)), index(std::move(i)) {}
};
struct RangeExpr : Expr {
    ExprPtr start, end;
    RangeExpr(ExprPtr s, ExprPtr e) : Expr(ExprKind::Range), start(std::move(s)), end(std::move(e)) {}
};

struct Stmt {
    const StmtKind kind;
    std::uint32_t column : 24 = 0;  // saturated at max_node_column
    std::uint32_t line = 0;
    explicit Stmt(StmtKind k) : kind(k) {}
    template <class T> const T& as() const { return static_cast<const T&>(*this); }
    template <class T> T& as() { return static_cast<T&>(*this); }
};

// Let and Assign behave the same at run time; both kinds exist so dumps show what was written.
struct LetStmt : Stmt { Symbol name; ExprPtr value; LetStmt(Symbol n, ExprPtr v) : Stmt(StmtKind::Let), name(n), value(std::move(v)) {} };
struct AssignStmt : Stmt { Symbol name; ExprPtr value; AssignStmt(Symbol n, ExprPtr v) : Stmt(StmtKind::Assign), name(n), value(std::move(v)) {} };
struct CompoundAssignStmt : Stmt {
    TokenKind op;  // PlusEq, MinusEq, StarEq or SlashEq
    Symbol name;
    ExprPtr value;
    CompoundAssignStmt(TokenKind o, Symbol n, ExprPtr v) : Stmt(StmtKind::CompoundAssign), op(o), name(n), value(std::move(v)) {}
};
struct FunctionDefStmt : Stmt {
    Symbol name;
    std::vector<Symbol> params;
    StmtList body;
    FunctionDefStmt(Symbol n, std::vector<Symbol> p, StmtList b) : Stmt(StmtKind::FunctionDef), name(n), params(std::move(p)), body(std::move(b)) {}
};
struct IfStmt : Stmt {
    ExprPtr condition;
    StmtList then_body;
    std::optional<StmtList> else_body;  // absent and present-but-empty are different
    IfStmt(ExprPtr c, StmtList t, std::optional<StmtList> e) : Stmt(StmtKind::If), condition(std::move(c)), then_body(std::move(t)), else_body(std::move(e)) {}
};
struct WhileStmt : Stmt { ExprPtr condition; StmtList body; WhileStmt(ExprPtr c, StmtList b) : Stmt(StmtKind::While), condition(std::move(c)), body(std::move(b)) {} };
struct ForStmt : Stmt {
    Symbol variable;
    ExprPtr iterable;
    StmtList body;
    ForStmt(Symbol v, ExprPtr i, StmtList b) : Stmt(StmtKind::For), variable(v), iterable(std::move(i)), body(std::move(b)) {}
};
struct MatchArm {
    ExprPtr pattern;  // null for the wildcard arm "_"
    StmtList body;
};
struct MatchStmt : Stmt { ExprPtr subject; std::vector<MatchArm> arms; MatchStmt(ExprPtr s, std::vector<MatchArm> a) : Stmt(StmtKind::Match), subject(std::move(s)), arms(std::move(a)) {} };
struct TryStmt : Stmt {
    StmtList body;
    Symbol catch_name;
    StmtList handler;
    TryStmt(StmtList b, Symbol c, StmtList h) : Stmt(StmtKind::Try), body(std::move(b)), catch_name(c), handler(std::move(h)) {}
};
struct ReturnStmt : Stmt { ExprPtr value; /* null: no value */ explicit ReturnStmt(ExprPtr v) : Stmt(StmtKind::Return), value(std::move(v)) {} };
struct BreakStmt : Stmt { BreakStmt() : Stmt(StmtKind::Break) {} };
struct ContinueStmt : Stmt { ContinueStmt() : Stmt(StmtKind::Continue) {} };
struct GlobalStmt : Stmt { Symbol name; explicit GlobalStmt(Symbol n) : Stmt(StmtKind::Global), name(n) {} };
struct ExprStmt : Stmt { ExprPtr expr; explicit ExprStmt(ExprPtr e) : Stmt(StmtKind::ExprStmt), expr(std::move(e)) {} };

static_assert(sizeof(Expr) == 8 && sizeof(Stmt) == 8, "a kind and a position");

inline constexpr std::uint32_t max_node_column = (1u << 24) - 1;
template <class Node> SourcePos source_position(const Node& node) { return {node.line, node.column}; }
template <class Node> void set_source_position(Node& node, SourcePos at) {
    node.line = at.line;
    node.column = at.column < max_node_column ? at.column : max_node_column;
}

template <class T, class... Args> ExprPtr make_expr(Args&&... args) { return ExprPtr(new T(std::forward<Args>(args)...)); }
template <class T, class... Args> StmtPtr make_stmt(Args&&... args) { return StmtPtr(new T(std::forward<Args>(args)...)); }

// The operator as written in a script ("+", "and", "+="); the kind's name for a kind that is none.
std::string_view operator_text(TokenKind kind);

// Independent deep copies (for tests and tools).
ExprPtr clone(const Expr& e);
StmtPtr clone(const Stmt& s);
StmtList clone(const StmtList& list);
DictEntry clone(const DictEntry& entry);
MatchArm clone(const MatchArm& arm);

}  // namespace kovrel
