// Lowering walks the parsed tree once, building each execution node after its children so
// that its routine can be chosen from its finished shape.
#include "interpreter/lower.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interpreter/float_trees.h"
#include "interpreter/integer_trees.h"
#include "interpreter/interpreter.h"
#include "interpreter/node_routines.h"
#include "interpreter/warning_routines.h"
#include "support/stack_guard.h"

namespace kovrel {

// The static is initialised once, on the first call, so later changes to the environment have no
// effect. Only the exact text "1" switches the general routines on: "true", "01" or an empty value
// leaves them off. `warnings` is not read here; a caller that wants it sets it on its own copy.
LoweringOptions LoweringOptions::from_environment() {
    static const LoweringOptions options = [] {
        LoweringOptions o;
        const char* general = std::getenv("KOVREL_GENERAL_ROUTINES");
        o.general_routines = general != nullptr && std::strcmp(general, "1") == 0;
        return o;
    }();
    return options;
}

namespace {

// Strings made while lowering one script or entry: member and dictionary keys, and short
// literals, one String per text shared by every use (and every function body).
class SharedStrings {
public:
    // The map's key is a view of the stored String's text, not of the caller's, so `text` need
    // only live for the call. The returned reference survives later insertions, since an
    // unordered_map does not move its elements when it grows.
    const Value& get(std::string_view text) {
        const auto found = strings_.find(text);
        if (found != strings_.end()) return found->second;
        Value value = Value::string(text);
        const std::string_view key = value.as_string();  // the value's own text: stable
        return strings_.emplace(key, std::move(value)).first->second;
    }

private:
    std::unordered_map<std::string_view, Value> strings_;
};

// The library functions a call name resolves to, looked up once per name for a whole
// lowering (function bodies included): a script calls the same few names many times.
class CallTargets {
public:
    // `resolved` tells a name not yet looked up from one found in neither table: both pointers are
    // null in both cases, and without the flag each unknown name would search the two tables again
    // at every call.
    struct Targets {
        const LibraryFunction* builtin = nullptr;
        const LibraryFunction* extension = nullptr;
        bool resolved = false;
    };

    explicit CallTargets(const Library& library) : library_(library) {}

    // Built-ins cannot be shadowed: a call's target among them is fixed by its name. An
    // extension is only a candidate: whether the name is bound is asked when the call runs.
    // A copy, since resolving another name may move the cache.
    Targets of(Symbol name) {
        // Symbols index the vector directly: with 4 entries, symbol 9 grows it to 10, and the new
        // entries start unresolved.
        if (name >= targets_.size()) targets_.resize(static_cast<std::size_t>(name) + 1);
        Targets& targets = targets_[name];
        if (!targets.resolved) {
            const std::string_view text = symbol_name(name);
            targets.builtin = library_.find_builtin(text);
            // A name in both tables belongs to the built-in, and its extension pointer stays null.
            targets.extension = targets.builtin ? nullptr : library_.find_extension(text);
            targets.resolved = true;
        }
        return targets;
    }
    const Library& library() const noexcept { return library_; }

private:
    const Library& library_;
    std::vector<Targets> targets_;  // indexed by Symbol
};

// Lowers one body into one arena. Each function definition gets a Lowerer of its own, which shares
// the name cache, the strings and the float tree scan but starts with a fresh `runs_other_code_`,
// so what one body calls says nothing about the body around it.
class Lowerer {
public:
    Lowerer(NodeArena& arena, CallTargets& calls, SharedStrings& strings, const FloatTrees& float_trees,
            const LoweringOptions& options)
        : arena_(arena), calls_(calls), strings_(strings), float_trees_(float_trees), options_(options) {}

    // Leaves the parsed statements in place: nested bodies belong to a statement further out, and
    // go when consume_block releases that one.
    exec::StmtList block(const StmtList& parsed) {
        std::span<const exec::Stmt*> out = arena_.array<const exec::Stmt*>(parsed.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) out[i] = statement(*parsed[i]);
        return out;
    }

    // The same, releasing each parsed statement as soon as it is lowered.
    exec::StmtList consume_block(StmtList& parsed) {
        std::span<const exec::Stmt*> out = arena_.array<const exec::Stmt*>(parsed.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            out[i] = statement(*parsed[i]);
            // Released only now because statement() reads the parsed tree throughout, nested
            // bodies included. The vector keeps its length and holds null pointers from here on.
            parsed[i].reset();
        }
        return out;
    }

private:
    template <class Node, class... Args>
    Node* make_expr(const Expr& parsed, Args&&... args) {
        return finish_expr(parsed, arena_.make<Node>(std::forward<Args>(args)...));
    }
    // Gives a built node its position and routines.
    template <class Node>
    Node* finish_expr(const Expr& parsed, Node* node) {
        node->line = parsed.line;
        node->column = parsed.column;
        // Comes last because the choice looks at the finished node: its operator, its flags and
        // its children. When both options are set, warnings win over general routines.
        node->eval = options_.warnings ? exec::warning_eval_routine_for(*node)
                                       : exec::eval_routine_for(*node, options_.general_routines);
        return node;
    }
    // A condition is run through a routine that answers a bool, held by the statement or pair
    // beside the condition itself. It is picked from the lowered condition, so that must be built
    // first.
    exec::TestRoutine test_routine(const exec::Expr& condition) const {
        return options_.warnings ? exec::warning_test_routine_for(condition)
                                 : exec::test_routine_for(condition, options_.general_routines);
    }
    bool routines_by_shape() const { return options_.routines_by_shape(); }
    template <class Node, class... Args>
    Node* make_stmt(const Stmt& parsed, Args&&... args) {
        Node* node = arena_.make<Node>(std::forward<Args>(args)...);
        node->line = parsed.line;
        node->column = parsed.column;
        node->exec = options_.warnings ? exec::warning_exec_routine_for(*node)
                                       : exec::exec_routine_for(*node, options_.general_routines);
        return node;
    }

    exec::ExprList list(const std::vector<ExprPtr>& parsed) {
        std::span<const exec::Expr*> out = arena_.array<const exec::Expr*>(parsed.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) out[i] = expression(*parsed[i]);
        return out;
    }

    // Works on a sorted copy, so the entries keep their written order. Keys 7, 3, 7 sort to 3, 7,
    // 7, whose equal neighbours give false; an empty literal gives true.
    static bool distinct_keys(const std::vector<DictEntry>& entries) {
        std::vector<Symbol> keys;
        keys.reserve(entries.size());
        for (const DictEntry& entry : entries) keys.push_back(entry.key);
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
    }

    // Longer literals are rarely written twice; each gets its own String.
    static constexpr std::size_t shared_literal_limit = 64;

    // The limit is inclusive and counts bytes: a literal of 64 is shared, one of 65 gets its own
    // String.
    Value literal_string(const std::string& text) {
        if (text.size() <= shared_literal_limit) return strings_.get(text);
        return Value::string(text);
    }

    // Recurses once per level of nesting in the source, hence the stack check on entry.
    const exec::Expr* expression(const Expr& e) {
        check_stack_depth();
        switch (e.kind) {
            case ExprKind::IntegerLiteral: return make_expr<exec::IntegerLiteral>(e, e.as<IntegerLiteralExpr>().value);
            case ExprKind::FloatLiteral: return make_expr<exec::FloatLiteral>(e, e.as<FloatLiteralExpr>().value);
            case ExprKind::StringLiteral: return make_expr<exec::StringLiteral>(e, literal_string(e.as<StringLiteralExpr>().value));
            case ExprKind::BooleanLiteral: return make_expr<exec::BooleanLiteral>(e, e.as<BooleanLiteralExpr>().value);
            case ExprKind::Variable: return make_expr<exec::Variable>(e, e.as<VariableExpr>().name);
            case ExprKind::Binary: {
                const auto& b = e.as<BinaryExpr>();
                if (routines_by_shape() && float_trees_.is_root(e)) {
                    // Built in a statement of its own because C++ does not fix the order in which
                    // arguments are evaluated; this keeps left before right. The same pattern
                    // recurs below wherever a node has two children.
                    const exec::Expr* left = tree_operand<exec::FloatNode>(*b.left);
                    return make_expr<exec::Binary>(e, left, b.op, tree_operand<exec::FloatNode>(*b.right), true);
                }
                if (routines_by_shape() && integer_trees::is_root(e)) {
                    const exec::Expr* left = tree_operand<exec::IntegerNode>(*b.left);
                    const exec::Expr* right = tree_operand<exec::IntegerNode>(*b.right);
                    // The two flags are float_root and integer_root. Routine selection reads them
                    // to give the root a routine on unboxed numbers, so they may be set only on a
                    // node whose operands came from tree_operand.
                    return make_expr<exec::Binary>(e, left, b.op, right, false, true);
                }
                const exec::Expr* left = expression(*b.left);
                const exec::Expr* right = expression(*b.right);
                // For `a < b and c < d`. In this mode node_routines.cpp recognises the shape by
                // its operator and operands alone and then casts the node to ComparisonPair, so a
                // plain Binary must not be built for it here; both places ask the same predicate.
                if (routines_by_shape() && exec::tests_as_comparison_pair(*left, b.op, *right))
                    return make_expr<exec::ComparisonPair>(e, left, right, test_routine(*left), test_routine(*right));
                return make_expr<exec::Binary>(e, left, b.op, right);
            }
            case ExprKind::Unary: {
                const auto& u = e.as<UnaryExpr>();
                return make_expr<exec::Unary>(e, u.op, expression(*u.operand));
            }
            case ExprKind::Call: {
                const auto& c = e.as<CallExpr>();
                const CallTargets::Targets targets = calls_.of(c.callee);
                // Holds even when an extension was found: the name may be bound to a user function
                // by the time the call runs.
                if (targets.builtin == nullptr) runs_other_code_ = true;
                const auto room = arena_.room_with_array<exec::Call, const exec::Expr*>(c.args.size());
                for (std::size_t i = 0; i < c.args.size(); ++i) room.array[i] = expression(*c.args[i]);
                // The node goes in front of its argument array, in the same allocation, and is
                // constructed only once the arguments are filled in. Hence finish_expr on a placed
                // node instead of make_expr, which would allocate another.
                return finish_expr(e, ::new (room.place) exec::Call(c.callee, targets.builtin, targets.extension,
                                                                   exec::ExprList(room.array)));
            }
            case ExprKind::ArrayLiteral: return make_expr<exec::ArrayLiteral>(e, list(e.as<ArrayLiteralExpr>().elements));
            case ExprKind::DictLiteral: {
                const auto& parsed = e.as<DictLiteralExpr>().entries;
                // `objects` rather than `array`: each entry holds its key as a Value, which has to
                // be destroyed with the arena.
                std::span<exec::DictEntry> entries = arena_.objects<exec::DictEntry>(parsed.size());
                for (std::size_t i = 0; i < parsed.size(); ++i) {
                    entries[i].key = strings_.get(symbol_name(parsed[i].key));
                    entries[i].value = expression(*parsed[i].value);
                }
                return make_expr<exec::DictLiteral>(e, std::span<const exec::DictEntry>(entries), distinct_keys(parsed));
            }
            case ExprKind::Index: {
                const auto& x = e.as<IndexExpr>();
                const exec::Expr* target = expression(*x.target);
                return make_expr<exec::Index>(e, target, expression(*x.index));
            }
            case ExprKind::Range: {
                const auto& r = e.as<RangeExpr>();
                const exec::Expr* start = expression(*r.start);
                return make_expr<exec::Range>(e, start, expression(*r.end));
            }
        }
        return make_expr<exec::IntegerLiteral>(e, 0);
    }

    // The value of `let name = e` or `name = e`. An operator on two leaves that show floats
    // (`x[i] - x[j]`, `m[i] * mag`) is built as a float tree's root of one node, so that its
    // statement writes the double straight into the variable's slot.
    const exec::Expr* assigned_value(const Expr& e) {
        // Used only for the value of a `let` or an assignment. Elsewhere an operator on two leaves
        // gains nothing from a tree root, as the plain routine of its shape serves as well.
        if (!routines_by_shape() || !float_trees_.is_leaf_root(e)) return expression(e);
        const auto& b = e.as<BinaryExpr>();
        const exec::Expr* left = expression(*b.left);
        return make_expr<exec::Binary>(e, left, b.op, expression(*b.right), true);
    }

    // An operand in a float or an integer tree (whose root has been found to be one): an
    // operator is a node of the tree, a TreeNode, anything else a leaf built as usual.
    template <class TreeNode>
    const exec::Expr* tree_operand(const Expr& e) {
        // In `a * b + c` the root is `+`; `a * b` becomes a TreeNode and `c` an ordinary leaf. The
        // recursion finishes the children first, because a node's routine is chosen from where its
        // operands lie.
        if (e.kind != ExprKind::Binary) return expression(e);
        const auto& b = e.as<BinaryExpr>();
        const exec::Expr* left = tree_operand<TreeNode>(*b.left);
        TreeNode* node = make_expr<TreeNode>(e, left, b.op, tree_operand<TreeNode>(*b.right));
        // The node now has two routines: the unboxed one set here, which its parent in the tree
        // calls, and the `eval` from make_expr, which is used when an operand turns out to be of
        // another kind and the tree is evaluated again on Values.
        give_tree_routine(*node);
        return node;
    }
    static void give_tree_routine(exec::FloatNode& node) { node.as_float = exec::float_routine_for(node); }
    static void give_tree_routine(exec::IntegerNode& node) { node.as_integer = exec::integer_routine_for(node); }

    const exec::Stmt* statement(const Stmt& s) {
        check_stack_depth();
        switch (s.kind) {
            case StmtKind::Let: {
                const auto& let = s.as<LetStmt>();
                // The last argument says whether the initialiser may have a visible effect, as
                // judged from the parsed expression and the library's rows; a plain assignment
                // passes true without asking.
                return make_stmt<exec::Assign>(s, StmtKind::Let, let.name, assigned_value(*let.value),
                                               may_have_visible_effect(*let.value, calls_.library()));
            }
            case StmtKind::Assign: {
                const auto& a = s.as<AssignStmt>();
                return make_stmt<exec::Assign>(s, StmtKind::Assign, a.name, assigned_value(*a.value), true);
            }
            case StmtKind::CompoundAssign: {
                const auto& c = s.as<CompoundAssignStmt>();
                return make_stmt<exec::CompoundAssign>(s, c.op, c.name, expression(*c.value));
            }
            case StmtKind::FunctionDef: {
                const auto& f = s.as<FunctionDefStmt>();
                // The raw pointer stays usable below because `function` holds the body until it
                // moves into the node. Should lowering the body throw, `function` releases it.
                auto* body = new FunctionBody(f.params);
                Value function = Value::function(body);  // owns the body from here on
                // The nodes go into the body's own arena, so they live as long as the function
                // value, not the script's tree.
                Lowerer inner(body->arena, calls_, strings_, float_trees_, options_);
                body->body = inner.block(f.body);
                // A call compares this arity with its argument count before binding in place.
                // Parameters `(a, b)` qualify with 2; `(a, a)` does not, nor does an empty list or
                // a body that makes any call but to a built-in.
                if (routines_by_shape() && !inner.runs_other_code_ && !f.params.empty() &&
                    f.params.size() <= FunctionBody::max_in_place_arity && all_distinct(f.params))
                    body->in_place_arity = f.params.size();
                // A final `return e` is taken off the list and kept as `result`: `x = 1; return x`
                // leaves one statement and the result `x`. A bare `return` has no value and stays
                // a statement.
                if (!options_.general_routines && !body->body.empty() &&
                    body->body.back()->kind == StmtKind::Return) {
                    const exec::Expr* value = body->body.back()->as<exec::Return>().value;
                    if (value != nullptr) {
                        body->result = value;
                        body->body = body->body.first(body->body.size() - 1);
                    }
                }
                return make_stmt<exec::FunctionDef>(s, f.name, std::move(function));
            }
            case StmtKind::If: {
                const auto& i = s.as<IfStmt>();
                const exec::Expr* condition = expression(*i.condition);
                const exec::StmtList then_body = block(i.then_body);
                // Without an `else` the list is empty, and running it does nothing, so the `if`
                // routine needs no test for a missing branch.
                const exec::StmtList else_body = i.else_body ? block(*i.else_body) : exec::StmtList();
                return make_stmt<exec::If>(s, condition, test_routine(*condition), then_body, else_body);
            }
            case StmtKind::While: {
                const auto& w = s.as<WhileStmt>();
                const exec::Expr* condition = expression(*w.condition);
                return make_stmt<exec::While>(s, condition, test_routine(*condition), block(w.body));
            }
            case StmtKind::For: {
                const auto& f = s.as<ForStmt>();
                const exec::Expr* iterable = expression(*f.iterable);
                return make_stmt<exec::For>(s, f.variable, iterable, block(f.body));
            }
            case StmtKind::Match: {
                const auto& m = s.as<MatchStmt>();
                const exec::Expr* subject = expression(*m.subject);
                std::span<exec::MatchArm> arms = arena_.array<exec::MatchArm>(m.arms.size());
                for (std::size_t i = 0; i < m.arms.size(); ++i) {
                    // A null pattern marks an arm that is chosen whatever the subject is.
                    arms[i].pattern = m.arms[i].pattern ? expression(*m.arms[i].pattern) : nullptr;
                    arms[i].body = block(m.arms[i].body);
                }
                return make_stmt<exec::Match>(s, subject, arms);
            }
            case StmtKind::Try: {
                const auto& t = s.as<TryStmt>();
                const exec::StmtList body = block(t.body);
                return make_stmt<exec::Try>(s, body, t.catch_name, block(t.handler));
            }
            case StmtKind::Return: {
                const auto& r = s.as<ReturnStmt>();
                // A null value here stands for a bare `return`, which yields a default Value.
                return make_stmt<exec::Return>(s, r.value ? expression(*r.value) : nullptr);
            }
            case StmtKind::Break: return make_stmt<exec::Break>(s);
            case StmtKind::Continue: return make_stmt<exec::Continue>(s);
            case StmtKind::Global:
                runs_other_code_ = true;  // declares a name global for every later call too
                return make_stmt<exec::Global>(s, s.as<GlobalStmt>().name);
            case StmtKind::ExprStmt: return make_stmt<exec::ExprStmt>(s, expression(*s.as<ExprStmt>().expr));
        }
        return make_stmt<exec::Break>(s);
    }

    // Compares each pair, which stays cheap because the caller checks the parameter count against
    // max_in_place_arity first.
    static bool all_distinct(const std::vector<Symbol>& names) {
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (names[i] == names[j]) return false;
        return true;
    }

    NodeArena& arena_;
    CallTargets& calls_;
    SharedStrings& strings_;
    const FloatTrees& float_trees_;
    const LoweringOptions& options_;
    // Whether what was lowered may run a user function or an extension, or declares a global:
    // a body that does neither may have its parameters bound in place.
    bool runs_other_code_ = false;
};

}  // namespace

// The caches die with this call, but the nodes do not need them: they hold Values of their own and
// pointers to the library's rows, so `library` must outlive the result.
LoweredBlock lower_block(StmtList&& parsed, const Library& library, const LoweringOptions& options) {
    LoweredBlock lowered;
    CallTargets calls(library);
    SharedStrings strings;
    FloatTrees float_trees;
    // Has to see the whole script before lowering starts, since consume_block releases statements
    // as it goes. Skipped when shapes are not used, as the Lowerer then never asks for a root.
    if (options.routines_by_shape()) float_trees.scan(parsed);
    Lowerer lowerer(lowered.arena, calls, strings, float_trees, options);
    lowered.statements = lowerer.consume_block(parsed);
    return lowered;
}

}  // namespace kovrel
