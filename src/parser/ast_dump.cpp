/*
 * Renders a syntax tree as text by a recursive walk that appends to one string. The entry points
 * at the end each create a fresh walker, start it at a statement or an expression and move the
 * finished string out. Expressions are wrapped in parentheses, while statements are bare words
 * whose bodies go in braces, so nesting can be read from the text alone. Spacing follows one
 * convention: whatever is nested writes its own leading space, and separators between statements
 * come from the enclosing block or program loop.
 */
#include "parser/ast_dump.h"

#include <charconv>
#include <cstdio>

#include "support/stack_guard.h"

namespace kovrel {

namespace {

// Line breaks are escaped, so a string literal can't split the single line a top-level statement
// occupies. The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 text, fail the
// `< 0x20` test and are copied unchanged; as a signed char they would be negative and come out as
// escapes.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // The longest result, such as \x1f, is four characters and a terminator.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Without a format argument to_chars writes the shortest text that reads back as the same double,
// independent of locale. A whole value has no decimal point: 1.0 gives "1", and only the word
// Float tells it from an Int. The text isn't null-terminated, hence the append up to result.ptr.
void append_double(std::string& out, double value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Holds the output and the position setting for one walk. The walk dereferences children
// unchecked, so they must be non-null; the two exceptions are a match arm's pattern and a return
// value.
class Dumper {
public:
    std::string out;
    bool positions = false;

    // Ends with a space so the node's word can follow directly. An expression calls this after its
    // "(", a statement before its first word. A node whose position was never set shows as @0:0.
    template <class Node> void position(const Node& node) {
        if (!positions) return;
        out += '@';
        out += std::to_string(node.line);
        out += ':';
        out += std::to_string(node.column);
        out += ' ';
    }

    void expr(const Expr& e) {
        // Recursion is as deep as the tree, and a tree can be deep without brackets: the parser
        // collects a run of prefix operators in a loop, but each becomes a nested node and costs a
        // call here.
        check_stack_depth();
        out += '(';
        position(e);
        switch (e.kind) {
            case ExprKind::IntegerLiteral:
                out += "Int ";
                out += std::to_string(e.as<IntegerLiteralExpr>().value);
                break;
            case ExprKind::FloatLiteral:
                out += "Float ";
                append_double(out, e.as<FloatLiteralExpr>().value);
                break;
            case ExprKind::StringLiteral: {
                out += "Str ";
                append_quoted(out, e.as<StringLiteralExpr>().value);
                break;
            }
            case ExprKind::BooleanLiteral:
                out += e.as<BooleanLiteralExpr>().value ? "Bool true" : "Bool false";
                break;
            case ExprKind::Variable:
                out += "Var ";
                out += symbol_name(e.as<VariableExpr>().name);
                break;
            case ExprKind::Binary: {
                const auto& b = e.as<BinaryExpr>();
                out += "Binary ";
                out += operator_text(b.op);
                child(*b.left);
                child(*b.right);
                break;
            }
            case ExprKind::Unary: {
                const auto& u = e.as<UnaryExpr>();
                out += "Unary ";
                out += operator_text(u.op);
                child(*u.operand);
                break;
            }
            case ExprKind::Call: {
                const auto& c = e.as<CallExpr>();
                out += "Call ";
                out += symbol_name(c.callee);
                for (const ExprPtr& arg : c.args) child(*arg);
                break;
            }
            case ExprKind::ArrayLiteral:
                out += "Array";
                for (const ExprPtr& item : e.as<ArrayLiteralExpr>().elements) child(*item);
                break;
            // Keys are unquoted and entries keep their stored order, repeated keys included: {a:
            // 1, a: 2} gives (Dict a: (Int 1) a: (Int 2)).
            case ExprKind::DictLiteral:
                out += "Dict";
                for (const DictEntry& entry : e.as<DictLiteralExpr>().entries) {
                    out += ' ';
                    out += symbol_name(entry.key);
                    out += ':';
                    child(*entry.value);
                }
                break;
            // Member access has no form of its own: x.name and x["name"] both give (Index (Var x)
            // (Str "name")).
            case ExprKind::Index: {
                const auto& i = e.as<IndexExpr>();
                out += "Index";
                child(*i.target);
                child(*i.index);
                break;
            }
            case ExprKind::Range: {
                const auto& r = e.as<RangeExpr>();
                out += "Range";
                child(*r.start);
                child(*r.end);
                break;
            }
        }
        out += ')';
    }

    // Writes no separator or newline after the statement; the caller adds what its context needs.
    void stmt(const Stmt& s) {
        check_stack_depth();
        position(s);
        switch (s.kind) {
            case StmtKind::Let:
                named("Let ", s.as<LetStmt>().name);
                child(*s.as<LetStmt>().value);
                break;
            case StmtKind::Assign:
                named("Assign ", s.as<AssignStmt>().name);
                child(*s.as<AssignStmt>().value);
                break;
            // The operator comes before the name: x += 1 gives CompoundAssign += x (Int 1).
            case StmtKind::CompoundAssign: {
                const auto& c = s.as<CompoundAssignStmt>();
                out += "CompoundAssign ";
                out += operator_text(c.op);
                out += ' ';
                out += symbol_name(c.name);
                child(*c.value);
                break;
            }
            case StmtKind::FunctionDef: {
                const auto& f = s.as<FunctionDefStmt>();
                named("FunctionDef ", f.name);
                out += '(';
                for (std::size_t i = 0; i < f.params.size(); ++i) {
                    if (i > 0) out += ", ";
                    out += symbol_name(f.params[i]);
                }
                out += ')';
                block(f.body);
                break;
            }
            case StmtKind::If: {
                const auto& i = s.as<IfStmt>();
                out += "If";
                child(*i.condition);
                block(i.then_body);
                // Tests whether an else exists, not whether it has statements: an empty one still
                // prints " else {}", an absent one nothing.
                if (i.else_body) {
                    out += " else";
                    block(*i.else_body);
                }
                break;
            }
            case StmtKind::While:
                out += "While";
                child(*s.as<WhileStmt>().condition);
                block(s.as<WhileStmt>().body);
                break;
            case StmtKind::For: {
                const auto& f = s.as<ForStmt>();
                named("For ", f.variable);
                out += " in";
                child(*f.iterable);
                block(f.body);
                break;
            }
            // Example: Match (Var x) { (Int 1) => { Break }; _ => {} }. With no arms the braces
            // close up to "{}", as for an empty block.
            case StmtKind::Match: {
                const auto& m = s.as<MatchStmt>();
                out += "Match";
                child(*m.subject);
                out += " {";
                for (std::size_t i = 0; i < m.arms.size(); ++i) {
                    out += i > 0 ? "; " : " ";
                    // Calls expr rather than child because the arm separator has already written
                    // the space. A null pattern is the wildcard.
                    if (m.arms[i].pattern) expr(*m.arms[i].pattern);
                    else out += '_';
                    out += " =>";
                    block(m.arms[i].body);
                }
                out += m.arms.empty() ? "}" : " }";
                break;
            }
            case StmtKind::Try: {
                const auto& t = s.as<TryStmt>();
                out += "Try";
                block(t.body);
                named(" catch ", t.catch_name);
                block(t.handler);
                break;
            }
            case StmtKind::Return:
                out += "Return";
                // A bare return prints just the word, which keeps it distinct from returning a
                // literal 0.
                if (const ExprPtr& value = s.as<ReturnStmt>().value) child(*value);
                break;
            case StmtKind::Break: out += "Break"; break;
            case StmtKind::Continue: out += "Continue"; break;
            case StmtKind::Global: named("Global ", s.as<GlobalStmt>().name); break;
            case StmtKind::ExprStmt:
                out += "Expr";
                child(*s.as<ExprStmt>().expr);
                break;
        }
    }

private:
    void child(const Expr& e) {
        out += ' ';
        expr(e);
    }

    void named(std::string_view word, Symbol name) {
        out += word;
        out += symbol_name(name);
    }

    // Separators go between statements only, so the last one is followed directly by " }".
    void block(const StmtList& body) {
        if (body.empty()) {
            out += " {}";
            return;
        }
        out += " { ";
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (i > 0) out += "; ";
            stmt(*body[i]);
        }
        out += " }";
    }
};

}  // namespace

// Each statement, the last included, ends with a newline; an empty program gives an empty string.
std::string dump_program(const StmtList& program, bool with_positions) {
    Dumper d;
    d.positions = with_positions;
    for (const StmtPtr& s : program) {
        d.stmt(*s);
        d.out += '\n';
    }
    // A member of a local isn't moved implicitly on return, so without std::move the whole text
    // would be copied.
    return std::move(d.out);
}

// Leaves positions off and adds no trailing newline, unlike a line of dump_program.
std::string dump_stmt(const Stmt& stmt) {
    Dumper d;
    d.stmt(stmt);
    return std::move(d.out);
}

std::string dump_expr(const Expr& expr) {
    Dumper d;
    d.expr(expr);
    return std::move(d.out);
}

}  // namespace kovrel
