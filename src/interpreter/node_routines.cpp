// Routines chosen per node from its shape, so that the commonest shapes run without the
// general switch: a binary operator knows its operator and where its operands lie, a
// condition answers a comparison without making a Boolean, `x = x + 1`, `a = push(a, e)`,
// `a = set(a, i, e)` and `s = s + t` change the variable where it lies. Every routine gives
// exactly the result of the general one (evaluate_node / execute_node), which the shapes not
// listed here keep using; tests/golden/control/values_leaving_fast_paths.kv meets each with
// the values that must leave it (tests/golden/library/set_in_place.kv and
// own_definitions_win.kv for `set`).
#include <cstdint>
#include <span>
#include <utility>

#include "builtins/builtins.h"
#include "builtins/extensions.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/indexing.h"
#include "interpreter/interpreter.h"

namespace kovrel {

struct NodeRoutines {
    using I = Interpreter;

    // Where the operands of a binary operator lie. The left operand is read in place only
    // when nothing evaluated after it (a variable or a literal) can rebind it; the right one
    // whenever it is a variable or a number literal, since nothing runs between reading it
    // and applying the operator.
    enum class Operands { VarVar, VarInt, VarFloat, AnyVar, AnyInt, AnyFloat, AnyAny };

    static bool condition_holds(const Value& condition) noexcept {
        return condition.is(ValueKind::Boolean) ? condition.as_boolean() : is_truthy(condition);
    }

    // ---- expressions

    static Value integer_literal(I&, const Expr& e) { return Value::integer(e.as<IntegerLiteralExpr>().value); }
    static Value float_literal(I&, const Expr& e) { return Value::floating(e.as<FloatLiteralExpr>().value); }
    static Value string_literal(I&, const Expr& e) { return e.as<StringLiteralExpr>().value; }
    static Value boolean_literal(I&, const Expr& e) { return Value::boolean(e.as<BooleanLiteralExpr>().value); }
    static Value variable(I& in, const Expr& e) { return in.env.get(e.as<VariableExpr>().name); }
    static Value general(I& in, const Expr& e) { return in.evaluate_node(e); }
    static Value builtin_call(I& in, const Expr& e) {
        in.guard_stack();
        const auto& call = e.as<CallExpr>();
        return call_builtin(in, call.builtin, call.args);
    }
    static Value named_call(I& in, const Expr& e) {  // a user function, any number of arguments
        in.guard_stack();
        return call_named(in, e.as<CallExpr>());
    }
    // A user-function call with few arguments: they are evaluated into a buffer on the host
    // stack, in order, before the call's scope exists. The buffer lives in a frame of its
    // own that is gone before the body runs, so a deep recursion keeps a small frame per
    // level (walking a long stack is what deep recursion pays for).
    template <std::size_t... Is>
    [[gnu::noinline]] static void start_user_call(I& in, const CallExpr& call, const FunctionBody& function,
                                                  std::index_sequence<Is...>) {
        if constexpr (sizeof...(Is) == 0) {
            in.tick();
            in.enter_call(function, {});
        } else {
            // A braced list evaluates its elements in order, each made in place.
            Value args[] = {in.evaluate(*call.args[Is])...};
            in.tick();
            in.enter_call(function, std::span<Value>(args));
        }
    }
    template <std::size_t N>
    static Value user_call(I& in, const Expr& e) {
        in.guard_stack();
        const auto& call = e.as<CallExpr>();
        // Our own reference keeps the body alive even if the call rebinds the name.
        const Value function = in.env.get(call.callee);
        if (!function.is(ValueKind::Function)) return call_unbound(in, call.callee, call.args);
        const FunctionBody& body = function.as_function();
        start_user_call(in, call, body, std::make_index_sequence<N>());
        return in.run_call(body);
    }
    static EvalRoutine call_routine(const CallExpr& call) {
        if (call.builtin != BuiltinId::None) return builtin_call;
        switch (call.args.size()) {
            case 0: return user_call<0>;
            case 1: return user_call<1>;
            case 2: return user_call<2>;
            case 3: return user_call<3>;
            case 4: return user_call<4>;
            default: return named_call;
        }
    }
    static Value index(I& in, const Expr& e) {
        in.guard_stack();
        return in.evaluate_index(e.as<IndexExpr>());
    }
    // `a[i]`, `a[0]`, `record.name`: the container and the index are read where they lie.
    enum class IndexOperands { VarVar, VarInt, VarString };
    template <IndexOperands S>
    static Value variable_index(I& in, const Expr& e) {
        const auto& x = e.as<IndexExpr>();
        const Value& target = in.env.get(x.target->as<VariableExpr>().name);
        if constexpr (S == IndexOperands::VarVar)
            return index_value(target, in.env.get(x.index->as<VariableExpr>().name));
        else if constexpr (S == IndexOperands::VarInt)
            return index_value(target, Value::integer(x.index->as<IntegerLiteralExpr>().value));
        else
            return index_value(target, x.index->as<StringLiteralExpr>().value);
    }
    static EvalRoutine index_routine(const IndexExpr& x) {
        if (x.target->kind != ExprKind::Variable) return index;
        switch (x.index->kind) {
            case ExprKind::Variable: return variable_index<IndexOperands::VarVar>;
            case ExprKind::IntegerLiteral: return variable_index<IndexOperands::VarInt>;
            case ExprKind::StringLiteral: return variable_index<IndexOperands::VarString>;
            default: return index;
        }
    }

    // Applies Op to the operands of `b`, which lie as S says.
    template <TokenKind Op, Operands S, class Apply>
    static auto with_operands(I& in, const BinaryExpr& b, Apply&& apply) {
        const Expr& right = *b.right;
        if constexpr (S == Operands::VarVar) {
            return apply(in.env.get(b.left->as<VariableExpr>().name), in.env.get(right.as<VariableExpr>().name));
        } else if constexpr (S == Operands::VarInt) {
            return apply(in.env.get(b.left->as<VariableExpr>().name),
                         Value::integer(right.as<IntegerLiteralExpr>().value));
        } else if constexpr (S == Operands::VarFloat) {
            return apply(in.env.get(b.left->as<VariableExpr>().name),
                         Value::floating(right.as<FloatLiteralExpr>().value));
        } else {
            in.guard_stack();
            const Value left = in.evaluate(*b.left);
            if constexpr (S == Operands::AnyVar) {
                return apply(left, in.env.get(right.as<VariableExpr>().name));
            } else if constexpr (S == Operands::AnyInt) {
                return apply(left, Value::integer(right.as<IntegerLiteralExpr>().value));
            } else if constexpr (S == Operands::AnyFloat) {
                return apply(left, Value::floating(right.as<FloatLiteralExpr>().value));
            } else {
                const Value right_value = in.evaluate(right);
                return apply(left, right_value);
            }
        }
    }

    template <TokenKind Op, Operands S>
    static Value binary(I& in, const Expr& e) {
        return with_operands<Op, S>(in, e.as<BinaryExpr>(),
                                    [](const Value& l, const Value& r) { return apply_binary_fast(l, Op, r); });
    }

    template <TokenKind Op>
    static bool compare_integers(std::int64_t l, std::int64_t r) {
        if constexpr (Op == TokenKind::Lt) return l < r;
        if constexpr (Op == TokenKind::LtEq) return l <= r;
        if constexpr (Op == TokenKind::Gt) return l > r;
        if constexpr (Op == TokenKind::GtEq) return l >= r;
        if constexpr (Op == TokenKind::EqEq) return l == r;
        if constexpr (Op == TokenKind::NotEq) return l != r;
    }

    // A comparison as a condition: two integers compare inline, anything else goes through
    // the operator and its result's truthiness.
    template <TokenKind Op, Operands S>
    static bool comparison_test(I& in, const Expr& e) {
        return with_operands<Op, S>(in, e.as<BinaryExpr>(), [](const Value& l, const Value& r) {
            if (l.is(ValueKind::Integer) && r.is(ValueKind::Integer))
                return compare_integers<Op>(l.as_integer(), r.as_integer());
            return condition_holds(apply_binary_fast(l, Op, r));
        });
    }

    static bool general_test(I& in, const Expr& e) { return condition_holds(in.evaluate(e)); }

    // `a and b` / `a or b` as a condition: both operands are evaluated, as always; two
    // Booleans combine inline.
    template <TokenKind Op>
    static bool logical_test(I& in, const Expr& e) {
        in.guard_stack();
        const auto& b = e.as<BinaryExpr>();
        const Value left = in.evaluate(*b.left);
        const Value right = in.evaluate(*b.right);
        if (left.is(ValueKind::Boolean) && right.is(ValueKind::Boolean))
            return Op == TokenKind::KwAnd ? left.as_boolean() && right.as_boolean()
                                          : left.as_boolean() || right.as_boolean();
        return condition_holds(apply_binary(left, Op, right));
    }

    static Operands operands_of(const BinaryExpr& b) {
        const bool left_var = b.left->kind == ExprKind::Variable;
        if (b.right->kind == ExprKind::Variable) return left_var ? Operands::VarVar : Operands::AnyVar;
        if (b.right->kind == ExprKind::IntegerLiteral) return left_var ? Operands::VarInt : Operands::AnyInt;
        if (b.right->kind == ExprKind::FloatLiteral) return left_var ? Operands::VarFloat : Operands::AnyFloat;
        return Operands::AnyAny;
    }

    template <TokenKind Op>
    static EvalRoutine binary_for(Operands s) {
        switch (s) {
            case Operands::VarVar: return binary<Op, Operands::VarVar>;
            case Operands::VarInt: return binary<Op, Operands::VarInt>;
            case Operands::VarFloat: return binary<Op, Operands::VarFloat>;
            case Operands::AnyVar: return binary<Op, Operands::AnyVar>;
            case Operands::AnyInt: return binary<Op, Operands::AnyInt>;
            case Operands::AnyFloat: return binary<Op, Operands::AnyFloat>;
            case Operands::AnyAny: return binary<Op, Operands::AnyAny>;
        }
        return general;
    }

    template <TokenKind Op>
    static TestRoutine comparison_test_for(Operands s) {
        switch (s) {
            case Operands::VarVar: return comparison_test<Op, Operands::VarVar>;
            case Operands::VarInt: return comparison_test<Op, Operands::VarInt>;
            case Operands::VarFloat: return comparison_test<Op, Operands::VarFloat>;
            case Operands::AnyVar: return comparison_test<Op, Operands::AnyVar>;
            case Operands::AnyInt: return comparison_test<Op, Operands::AnyInt>;
            case Operands::AnyFloat: return comparison_test<Op, Operands::AnyFloat>;
            case Operands::AnyAny: return comparison_test<Op, Operands::AnyAny>;
        }
        return general_test;
    }

    static EvalRoutine binary_routine(const BinaryExpr& b) {
        const Operands s = operands_of(b);
        switch (b.op) {
            case TokenKind::Plus: return binary_for<TokenKind::Plus>(s);
            case TokenKind::Minus: return binary_for<TokenKind::Minus>(s);
            case TokenKind::Star: return binary_for<TokenKind::Star>(s);
            case TokenKind::Slash: return binary_for<TokenKind::Slash>(s);
            case TokenKind::Percent: return binary_for<TokenKind::Percent>(s);
            case TokenKind::Lt: return binary_for<TokenKind::Lt>(s);
            case TokenKind::LtEq: return binary_for<TokenKind::LtEq>(s);
            case TokenKind::Gt: return binary_for<TokenKind::Gt>(s);
            case TokenKind::GtEq: return binary_for<TokenKind::GtEq>(s);
            case TokenKind::EqEq: return binary_for<TokenKind::EqEq>(s);
            case TokenKind::NotEq: return binary_for<TokenKind::NotEq>(s);
            default: return general;  // **, and, or
        }
    }

    static TestRoutine test_routine(const Expr& e) {
        if (e.kind != ExprKind::Binary) return general_test;
        const auto& b = e.as<BinaryExpr>();
        const Operands s = operands_of(b);
        switch (b.op) {
            case TokenKind::Lt: return comparison_test_for<TokenKind::Lt>(s);
            case TokenKind::LtEq: return comparison_test_for<TokenKind::LtEq>(s);
            case TokenKind::Gt: return comparison_test_for<TokenKind::Gt>(s);
            case TokenKind::GtEq: return comparison_test_for<TokenKind::GtEq>(s);
            case TokenKind::EqEq: return comparison_test_for<TokenKind::EqEq>(s);
            case TokenKind::NotEq: return comparison_test_for<TokenKind::NotEq>(s);
            case TokenKind::KwAnd: return logical_test<TokenKind::KwAnd>;
            case TokenKind::KwOr: return logical_test<TokenKind::KwOr>;
            default: return general_test;
        }
    }

    static EvalRoutine eval_routine(const Expr& e) {
        switch (e.kind) {
            case ExprKind::IntegerLiteral: return integer_literal;
            case ExprKind::FloatLiteral: return float_literal;
            case ExprKind::StringLiteral: return string_literal;
            case ExprKind::BooleanLiteral: return boolean_literal;
            case ExprKind::Variable: return variable;
            case ExprKind::Binary: return binary_routine(e.as<BinaryExpr>());
            case ExprKind::Call: return call_routine(e.as<CallExpr>());
            case ExprKind::Index: return index_routine(e.as<IndexExpr>());
            case ExprKind::Unary:
            case ExprKind::ArrayLiteral:
            case ExprKind::DictLiteral:
            case ExprKind::Range:
                return general;
        }
        return general;
    }

    // ---- statements

    static void execute_general(I& in, const Stmt& s) { in.execute_node(s); }

    template <class Assignment>
    static void assign(I& in, const Stmt& s) {
        const auto& a = s.as<Assignment>();
        in.env.set(a.name, in.evaluate(*a.value));
    }
    // `name = name + 1` and the like when the update-in-place shapes need the general rule.
    template <class Assignment>
    static void assign_general(I& in, const Stmt& s) {
        const auto& a = s.as<Assignment>();
        in.execute_assign(a.name, *a.value);
    }

    // `name = name + e`: appended in place when the variable holds a String, else plain.
    template <class Assignment>
    static void self_plus(I& in, const Stmt& s) {
        const auto& a = s.as<Assignment>();
        if (in.env.get(a.name).is(ValueKind::String)) {
            in.execute_assign(a.name, *a.value);
            return;
        }
        in.env.set(a.name, in.evaluate(*a.value));
    }

    // `name = name + e` with an `e` that binds nothing, when the variable is read from and
    // written to one slot: the sum is made there (reading the variable before or after `e` is
    // the same, since `e` cannot change it), and a String gets the text appended in place (a
    // copy is made first only if another value shares it).
    template <class Assignment>
    static void self_append(I& in, const Stmt& s) {
        const auto& a = s.as<Assignment>();
        Value* slot = in.env.update_slot(a.name);
        if (slot == nullptr) {
            self_plus<Assignment>(in, s);
            return;
        }
        const Value right = in.evaluate(*a.value->template as<BinaryExpr>().right);
        if (slot->is(ValueKind::Integer) && right.is(ValueKind::Integer)) {  // the sum is an Integer too
            slot->replace_integer(apply_binary_fast(*slot, TokenKind::Plus, right).as_integer());
            return;
        }
        if (slot->is(ValueKind::String) && right.is(ValueKind::String)) {
            slot->append_to_string(right.as_string());
            return;
        }
        *slot = apply_binary_fast(*slot, TokenKind::Plus, right);
    }

    // Adds or subtracts k on the integer in the slot that `name` is both read from and
    // written to; false (nothing done) when there is no such slot or it holds no integer.
    template <bool Add>
    static bool step_in_place(I& in, Symbol name, std::int64_t k) {
        Value* slot = in.env.update_slot(name);
        if (slot == nullptr || !slot->is(ValueKind::Integer)) return false;
        const auto v = static_cast<std::uint64_t>(slot->as_integer());
        const auto u = static_cast<std::uint64_t>(k);
        slot->replace_integer(static_cast<std::int64_t>(Add ? v + u : v - u));  // wraps, as `+` and `-` do
        return true;
    }
    // `name = name + k` / `name = name - k` (k an integer literal).
    template <class Assignment, bool Add>
    static void step(I& in, const Stmt& s) {
        const auto& a = s.as<Assignment>();
        const auto k = a.value->template as<BinaryExpr>().right->template as<IntegerLiteralExpr>().value;
        if (!step_in_place<Add>(in, a.name, k)) in.execute_assign(a.name, *a.value);
    }
    // `name += k` / `name -= k`.
    template <bool Add>
    static void compound_step(I& in, const Stmt& s) {
        const auto& a = s.as<CompoundAssignStmt>();
        if (!step_in_place<Add>(in, a.name, a.value->as<IntegerLiteralExpr>().value)) in.execute_compound_assign(a);
    }

    // An expression whose evaluation cannot bind or rebind any variable: literals and
    // variables under a few levels of operators and indexing (no call).
    static bool binds_nothing(const Expr& e, int levels = 3) {
        switch (e.kind) {
            case ExprKind::Variable:
            case ExprKind::IntegerLiteral:
            case ExprKind::FloatLiteral:
            case ExprKind::StringLiteral:
            case ExprKind::BooleanLiteral:
                return true;
            case ExprKind::Binary: {
                const auto& b = e.as<BinaryExpr>();
                return levels > 0 && binds_nothing(*b.left, levels - 1) && binds_nothing(*b.right, levels - 1);
            }
            case ExprKind::Index: {
                const auto& x = e.as<IndexExpr>();
                return levels > 0 && binds_nothing(*x.target, levels - 1) && binds_nothing(*x.index, levels - 1);
            }
            case ExprKind::Unary: return levels > 0 && binds_nothing(*e.as<UnaryExpr>().operand, levels - 1);
            case ExprKind::Call:
            case ExprKind::ArrayLiteral:
            case ExprKind::DictLiteral:
            case ExprKind::Range:
                return false;
        }
        return false;
    }

    // `name = push(name, e)` with an `e` that binds nothing, while the variable read and the
    // variable written are one slot holding an array: the element is appended where the array
    // lies (a copy is made first only if another value shares it). Reading `name` before
    // evaluating `e` or after is the same here, since `e` cannot change it.
    template <class Assignment>
    static void push_self(I& in, const Stmt& s) {
        const auto& a = s.as<Assignment>();
        Value* slot = in.env.update_slot(a.name);
        if (slot == nullptr || !slot->is(ValueKind::Array)) {
            in.execute_assign(a.name, *a.value);
            return;
        }
        Value element = in.evaluate(*a.value->template as<CallExpr>().args[1]);
        slot->array_mut().push_back(std::move(element));
    }

    static bool is_variable(const Expr& e, Symbol name) {
        return e.kind == ExprKind::Variable && e.as<VariableExpr>().name == name;
    }

    template <class Assignment>
    static ExecRoutine assign_routine(const Assignment& a) {
        const Expr& value = *a.value;
        if (value.kind == ExprKind::Binary) {
            const auto& b = value.as<BinaryExpr>();
            if (is_variable(*b.left, a.name)) {
                if (b.right->kind == ExprKind::IntegerLiteral && b.op == TokenKind::Plus) return step<Assignment, true>;
                if (b.right->kind == ExprKind::IntegerLiteral && b.op == TokenKind::Minus) return step<Assignment, false>;
                if (b.op == TokenKind::Plus)
                    return binds_nothing(*b.right) ? self_append<Assignment> : self_plus<Assignment>;
            }
        } else if (value.kind == ExprKind::Call) {
            const auto& c = value.as<CallExpr>();
            if (c.builtin == BuiltinId::Push && c.args.size() >= 2 && is_variable(*c.args[0], a.name) &&
                binds_nothing(*c.args[1]))
                return push_self<Assignment>;
            // push/concat onto the variable itself, and the library's set into it, may update
            // in place.
            if ((c.builtin == BuiltinId::Push || c.builtin == BuiltinId::Concat) && !c.args.empty() &&
                is_variable(*c.args[0], a.name))
                return assign_general<Assignment>;
            if (c.builtin == BuiltinId::None && c.callee == set_symbol() && !c.args.empty() &&
                is_variable(*c.args[0], a.name))
                return assign_general<Assignment>;
        }
        return assign<Assignment>;
    }

    static ExecRoutine compound_routine(const CompoundAssignStmt& a) {
        if (a.value->kind == ExprKind::IntegerLiteral) {
            if (a.op == TokenKind::PlusEq) return compound_step<true>;
            if (a.op == TokenKind::MinusEq) return compound_step<false>;
        }
        return execute_general;
    }

    static void if_statement(I& in, const Stmt& s) {
        in.guard_stack();
        const auto& st = s.as<IfStmt>();
        if (in.test(*st.condition))
            in.run_block(st.then_body);
        else if (st.else_body)
            in.run_block(*st.else_body);
    }

    static void while_statement(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_while(s.as<WhileStmt>());
    }

    static void for_statement(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_for(s.as<ForStmt>());
    }

    // Integer-literal arms compare without making the pattern's Value.
    static void match_statement(I& in, const Stmt& s) {
        in.guard_stack();
        const auto& m = s.as<MatchStmt>();
        const Value subject = in.evaluate(*m.subject);
        for (const MatchArm& arm : m.arms) {
            bool chosen = true;
            if (arm.pattern) {
                if (arm.pattern->kind == ExprKind::IntegerLiteral) {
                    chosen = subject.is(ValueKind::Integer) &&
                             subject.as_integer() == arm.pattern->as<IntegerLiteralExpr>().value;
                } else {
                    const Value pattern = in.evaluate(*arm.pattern);
                    chosen = match_equal(subject, pattern);
                }
            }
            if (chosen) {
                in.run_block(arm.body);
                return;
            }
        }
    }

    static void return_statement(I& in, const Stmt& s) {
        const auto& ret = s.as<ReturnStmt>();
        Value value = ret.value ? in.evaluate(*ret.value) : Value();
        in.set_return(std::move(value));
    }

    static void expression_statement(I& in, const Stmt& s) {
        const Value discarded = in.evaluate(*s.as<ExprStmt>().expr);
    }

    static ExecRoutine exec_routine(const Stmt& s) {
        switch (s.kind) {
            case StmtKind::Let: return assign_routine(s.as<LetStmt>());
            case StmtKind::Assign: return assign_routine(s.as<AssignStmt>());
            case StmtKind::CompoundAssign: return compound_routine(s.as<CompoundAssignStmt>());
            case StmtKind::If: return if_statement;
            case StmtKind::While: return while_statement;
            case StmtKind::Return: return return_statement;
            case StmtKind::For: return for_statement;
            case StmtKind::Match: return match_statement;
            case StmtKind::ExprStmt: return expression_statement;
            case StmtKind::FunctionDef:
            case StmtKind::Try:
            case StmtKind::Break:
            case StmtKind::Continue:
            case StmtKind::Global:
                return execute_general;
        }
        return execute_general;
    }
};

Value evaluate_first(Interpreter& interpreter, const Expr& expr) {
    expr.eval = NodeRoutines::eval_routine(expr);
    return expr.eval(interpreter, expr);
}
bool test_first(Interpreter& interpreter, const Expr& expr) {
    expr.test = NodeRoutines::test_routine(expr);
    return expr.test(interpreter, expr);
}
void execute_first(Interpreter& interpreter, const Stmt& stmt) {
    stmt.exec = NodeRoutines::exec_routine(stmt);
    stmt.exec(interpreter, stmt);
}

}  // namespace kovrel
