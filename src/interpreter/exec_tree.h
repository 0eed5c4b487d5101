#pragma once
// The execution tree: what the interpreter runs. lower.cpp builds it from a parsed body once
// (at program start, for each interactive entry and for each function definition); nothing
// in it changes afterwards.
//
// Every node carries the routine that runs it, fixed when the node is built from the node's
// shape (node_routines.cpp), and where it starts in the script. Names are interned symbols,
// calls carry the library function their name resolves to, string literals and member keys
// are prebuilt String values. The nodes of one body live in one NodeArena and are freed with
// it; a function definition's body sits in a FunctionBody of its own, shared by every
// Function value made from it.
#include <cstdint>
#include <span>
#include <vector>

#include "interpreter/library.h"
#include "interpreter/node_arena.h"
#include "interpreter/value.h"
#include "lexer/token.h"
#include "parser/ast.h"
#include "parser/symbols.h"
#include "support/source_position.h"

namespace kovrel {

class Interpreter;

namespace exec {

struct Expr;
struct Stmt;
using EvalRoutine = Value (*)(Interpreter&, const Expr&);
using TestRoutine = bool (*)(Interpreter&, const Expr&);  // an expression as a condition
using ExecRoutine = void (*)(Interpreter&, const Stmt&);
// A node of a float tree (float_trees.h) evaluated to an unboxed double: `ok` is false when
// an operand is no Float, and `value` then means nothing. Returned in two registers.
struct FloatResult {
    double value;
    bool ok;
};
using FloatRoutine = FloatResult (*)(Interpreter&, const Expr&);
// The same for a node of an integer tree (integer_trees.h): `ok` is false when an operand is
// no Integer or a divisor is 0.
struct IntegerResult {
    std::int64_t value;
    bool ok;
};
using IntegerRoutine = IntegerResult (*)(Interpreter&, const Expr&);
using ExprList = std::span<const Expr* const>;
using StmtList = std::span<const Stmt* const>;

// Kinds are the syntax tree's own.
struct Expr {
    EvalRoutine eval = nullptr;
    const ExprKind kind;
    std::uint32_t column : 24 = 0;
    std::uint32_t line = 0;
    explicit Expr(ExprKind k) : kind(k) {}
    template <class T> const T& as() const { return static_cast<const T&>(*this); }
};

struct IntegerLiteral : Expr { std::int64_t value; explicit IntegerLiteral(std::int64_t v) : Expr(ExprKind::IntegerLiteral), value(v) {} };
struct FloatLiteral : Expr { double value; explicit FloatLiteral(double v) : Expr(ExprKind::FloatLiteral), value(v) {} };
// The String value is built once; evaluating the literal only bumps its count.
struct StringLiteral : Expr { Value value; explicit StringLiteral(Value v) : Expr(ExprKind::StringLiteral), value(std::move(v)) {} };
struct BooleanLiteral : Expr { bool value; explicit BooleanLiteral(bool v) : Expr(ExprKind::BooleanLiteral), value(v) {} };
struct Variable : Expr { Symbol name; explicit Variable(Symbol n) : Expr(ExprKind::Variable), name(n) {} };
struct Binary : Expr {
    TokenKind op;
    // The root of a float tree (float_trees.h): an arithmetic node whose routine makes the
    // one Float, or a comparison tested on doubles. Its operands that are operators are
    // FloatNodes.
    bool float_root;
    // The root of an integer tree (integer_trees.h), whose operands that are operators are
    // IntegerNodes.
    bool integer_root = false;
    const Expr* left;
    const Expr* right;
    Binary(const Expr* l, TokenKind o, const Expr* r, bool root = false, bool integer = false)
        : Expr(ExprKind::Binary), op(o), float_root(root), integer_root(integer), left(l), right(r) {}
};
// A float tree's node below its root: its parent evaluates it by `as_float`; its `eval` is
// the plain routine of its shape, which the root falls back on.
struct FloatNode : Binary {
    FloatRoutine as_float = nullptr;
    FloatNode(const Expr* l, TokenKind o, const Expr* r) : Binary(l, o, r) {}
};
// An integer tree's node below its root, evaluated by `as_integer`; its `eval` is the plain
// routine of its shape.
struct IntegerNode : Binary {
    IntegerRoutine as_integer = nullptr;
    IntegerNode(const Expr* l, TokenKind o, const Expr* r) : Binary(l, o, r) {}
};
// `a and b` with two comparisons, tested as a condition through their own test routines
// (node_routines.h says when lowering builds one).
struct ComparisonPair : Binary {
    TestRoutine left_test;
    TestRoutine right_test;
    ComparisonPair(const Expr* l, const Expr* r, TestRoutine lt, TestRoutine rt)
        : Binary(l, TokenKind::KwAnd, r), left_test(lt), right_test(rt) {}
};
struct Unary : Expr {
    TokenKind op;
    const Expr* operand;
    Unary(TokenKind o, const Expr* e) : Expr(ExprKind::Unary), op(o), operand(e) {}
};
// A call names a built-in, an extension or neither (library.h says when each is reached).
struct Call : Expr {
    Symbol callee;
    bool names_builtin;               // `library` is a built-in, not an extension
    const LibraryFunction* library;  // the library function named `callee`, or null
    ExprList args;
    Call(Symbol c, const LibraryFunction* builtin, const LibraryFunction* extension, ExprList a)
        : Expr(ExprKind::Call), callee(c), names_builtin(builtin != nullptr),
          library(builtin != nullptr ? builtin : extension), args(a) {}
    // The built-in named `callee`, run whatever the name is bound to; or null.
    [[nodiscard]] const LibraryFunction* builtin() const noexcept { return names_builtin ? library : nullptr; }
    // The extension named `callee`, run only while the name is bound to nothing; or null.
    [[nodiscard]] const LibraryFunction* extension() const noexcept { return names_builtin ? nullptr : library; }
};
struct ArrayLiteral : Expr { ExprList elements; explicit ArrayLiteral(ExprList e) : Expr(ExprKind::ArrayLiteral), elements(e) {} };
struct DictEntry {
    Value key;  // a String
    const Expr* value = nullptr;
};
struct DictLiteral : Expr {
    std::span<const DictEntry> entries;  // source order; a repeated key appears twice
    bool distinct_keys;                  // no key repeated: each entry is new to the map
    DictLiteral(std::span<const DictEntry> e, bool distinct)
        : Expr(ExprKind::DictLiteral), entries(e), distinct_keys(distinct) {}
};
// Also member access: `x.name` is an Index whose index is a StringLiteral "name".
struct Index : Expr {
    const Expr* target;
    const Expr* index;
    Index(const Expr* t, const Expr* i) : Expr(ExprKind::Index), target(t), index(i) {}
};
struct Range : Expr {
    const Expr* start;
    const Expr* end;
    Range(const Expr* s, const Expr* e) : Expr(ExprKind::Range), start(s), end(e) {}
};

struct Stmt {
    ExecRoutine exec = nullptr;
    const StmtKind kind;
    std::uint32_t column : 24 = 0;
    std::uint32_t line = 0;
    explicit Stmt(StmtKind k) : kind(k) {}
    template <class T> const T& as() const { return static_cast<const T&>(*this); }
};

// `let name = value` and `name = value` (kind Let or Assign) run alike.
struct Assign : Stmt {
    Symbol name;
    // Whether evaluating the value could be seen from outside (the first pass of a script
    // without `main` leaves such lets for their own turn); always true for an Assign.
    // Beside `name`, in the room before `value`, so that the node takes 32 bytes, not 40.
    bool value_has_effect;
    const Expr* value;
    Assign(StmtKind k, Symbol n, const Expr* v, bool effect) : Stmt(k), name(n), value_has_effect(effect), value(v) {}
};
struct CompoundAssign : Stmt {
    TokenKind op;  // PlusEq, MinusEq, StarEq or SlashEq
    Symbol name;
    const Expr* value;
    CompoundAssign(TokenKind o, Symbol n, const Expr* v) : Stmt(StmtKind::CompoundAssign), op(o), name(n), value(v) {}
};
struct FunctionDef : Stmt {
    Symbol name;
    Value function;  // a Function value holding the shared FunctionBody
    FunctionDef(Symbol n, Value f) : Stmt(StmtKind::FunctionDef), name(n), function(std::move(f)) {}
};
// A condition is tested by a routine of its own (a comparison answers without making a
// Boolean), which the statement holds: only conditions need one, not every expression.
struct If : Stmt {
    const Expr* condition;
    TestRoutine test;
    StmtList then_body;
    StmtList else_body;  // empty when there is none: the two run alike
    If(const Expr* c, TestRoutine t, StmtList then_, StmtList else_)
        : Stmt(StmtKind::If), condition(c), test(t), then_body(then_), else_body(else_) {}
};
struct While : Stmt {
    const Expr* condition;
    TestRoutine test;
    StmtList body;
    While(const Expr* c, TestRoutine t, StmtList b) : Stmt(StmtKind::While), condition(c), test(t), body(b) {}
};
struct For : Stmt {
    Symbol variable;
    const Expr* iterable;
    StmtList body;
    For(Symbol v, const Expr* i, StmtList b) : Stmt(StmtKind::For), variable(v), iterable(i), body(b) {}
};
struct MatchArm {
    const Expr* pattern = nullptr;  // null for the wildcard arm "_"
    StmtList body;
};
struct Match : Stmt {
    const Expr* subject;
    std::span<const MatchArm> arms;
    Match(const Expr* s, std::span<const MatchArm> a) : Stmt(StmtKind::Match), subject(s), arms(a) {}
};
struct Try : Stmt {
    StmtList body;
    Symbol catch_name;
    StmtList handler;
    Try(StmtList b, Symbol c, StmtList h) : Stmt(StmtKind::Try), body(b), catch_name(c), handler(h) {}
};
struct Return : Stmt { const Expr* value; /* null: no value */ explicit Return(const Expr* v) : Stmt(StmtKind::Return), value(v) {} };
struct Break : Stmt { Break() : Stmt(StmtKind::Break) {} };
struct Continue : Stmt { Continue() : Stmt(StmtKind::Continue) {} };
struct Global : Stmt { Symbol name; explicit Global(Symbol n) : Stmt(StmtKind::Global), name(n) {} };
struct ExprStmt : Stmt { const Expr* expr; explicit ExprStmt(const Expr* e) : Stmt(StmtKind::ExprStmt), expr(e) {} };

template <class Node> SourcePos source_position(const Node& node) { return {node.line, node.column}; }

}  // namespace exec

// A lowered list of statements with the nodes it owns: a script, or an interactive entry.
struct LoweredBlock {
    NodeArena arena;
    exec::StmtList statements;
};

// Parameters and body of a function definition, shared by every Function value made from it.
struct FunctionBody : HeapObject {
    std::vector<Symbol> params;
    NodeArena arena;  // holds the body's nodes
    exec::StmtList body;
    // When the body ends in `return e`, lowering may keep `e` here and the statements before
    // it in `body`: a call then gives e's value straight back instead of through the pending
    // return (Interpreter::run_body runs the two exactly as the whole body would run).
    const exec::Expr* result = nullptr;
    // The number of parameters when a call passing exactly that many may bind them in place
    // (Environment::bind_in_place): they are distinct, and the body calls no user function or
    // extension (so no call begins while they are bound) and declares no global.
    // Else `no_in_place_arity`. Set by lowering when routines are chosen by shape.
    static constexpr std::size_t no_in_place_arity = SIZE_MAX;
    static constexpr std::size_t max_in_place_arity = 4;  // the call routines that offer it
    std::size_t in_place_arity = no_in_place_arity;
    explicit FunctionBody(std::vector<Symbol> p) : HeapObject(ValueKind::Function), params(std::move(p)) {}
};

// A count on a function body for as long as a call of it runs: the call may rebind the name
// that held it. One pointer, where a Value copy would take two words of the caller's frame
// (a deep recursion holds one per level). Bodies live on the heap and are never const
// objects; the count is all a holder changes.
class FunctionHold {
public:
    explicit FunctionHold(const FunctionBody& body) noexcept : body_(const_cast<FunctionBody&>(body)) { ++body_.refs; }
    ~FunctionHold() { release_payload(&body_); }
    FunctionHold(const FunctionHold&) = delete;
    FunctionHold& operator=(const FunctionHold&) = delete;

private:
    FunctionBody& body_;
};

}  // namespace kovrel
