// The routines that run execution-tree nodes.
//
// Every kind has a general routine, the one definition of its rule: operands evaluated left
// to right into values, then the operator, index or call applied (apply_binary,
// index_value, call_named, ...). For the commonest shapes lowering picks a routine of their
// own instead, which gives exactly the general routine's result in fewer steps: a binary
// operator knows its operator and where its operands lie (variables, literals and elements
// `a[i]` are read in place), a condition answers a comparison without making a Boolean,
// `x = x + 1`, `a = push(a, e)`, `a = set(a, i, e)` and `s = s + t` change the variable
// where it lies. KOVREL_GENERAL_ROUTINES=1 lowers every node to its general routine, and the
// golden suite runs both ways; tests/golden/control/values_leaving_fast_paths.kv and
// operands_read_in_place.kv meet each shape with the values that must leave it
// (tests/golden/library/set_in_place.kv and own_definitions_win.kv for `set`).
#include "interpreter/node_routines.h"

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "interpreter/call.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/indexing.h"
#include "interpreter/interpreter.h"
#include "interpreter/while_rule.h"

namespace kovrel::exec {

// What differs between the two kinds of number trees: floats and integers.
template <class Number> struct TreeNumber;
template <> struct TreeNumber<double> {
    static constexpr ExprKind literal = ExprKind::FloatLiteral;
    static constexpr ValueKind kind = ValueKind::Float;
    static double literal_value(const Expr& e) { return e.as<FloatLiteral>().value; }
    static double of(const Value& v) { return v.as_float(); }
    static FloatRoutine routine(const Expr& node) { return node.as<FloatNode>().as_float; }
    template <TokenKind Op>
    static FloatResult apply(double l, double r) {
        return {arithmetic::float_arithmetic(l, arithmetic::binary_op(Op), r), true};
    }
    static Value make(double v) { return Value::floating(v); }
    static void replace(Value& slot, double v) { slot.replace_with_float(v); }
};
template <> struct TreeNumber<std::int64_t> {
    static constexpr ExprKind literal = ExprKind::IntegerLiteral;
    static constexpr ValueKind kind = ValueKind::Integer;
    static std::int64_t literal_value(const Expr& e) { return e.as<IntegerLiteral>().value; }
    static std::int64_t of(const Value& v) { return v.as_integer(); }
    static IntegerRoutine routine(const Expr& node) { return node.as<IntegerNode>().as_integer; }
    template <TokenKind Op>
    static IntegerResult apply(std::int64_t l, std::int64_t r) {
        if constexpr (Op == TokenKind::Slash || Op == TokenKind::Percent) {
            if (r == 0) [[unlikely]] return {0, false};  // the plain routines say so, once
        }
        return {arithmetic::integer_arithmetic(l, arithmetic::binary_op(Op), r), true};
    }
    static Value make(std::int64_t v) { return Value::integer(v); }
    static void replace(Value& slot, std::int64_t v) { slot.replace_with_integer(v); }
};
template <class Number>
using TreeResult = std::conditional_t<std::is_same_v<Number, double>, FloatResult, IntegerResult>;

struct NodeRoutines {
    using I = Interpreter;

    // Where an operand of a binary operator lies. A variable, a number literal or an element
    // `a[i]` of two variables is read where it lies (no routine called, nothing copied); a
    // Node is evaluated by its routine. The right operand is read in place whenever it is
    // not a Node, since nothing runs between reading it and applying the operator. The left
    // one is read in place only when the right one binds nothing: reading it after
    // evaluating the right one is then the same as before.
    enum class Operand : std::uint8_t { Var, Int, Float, Elem, Node };

    // The routine the node holds, as a template argument for "not known when lowering".
    static Value node_value(I& in, const Expr& e) { return in.evaluate(e); }

    static bool condition_holds(const Value& condition) noexcept {
        return condition.is(ValueKind::Boolean) ? condition.as_boolean() : is_truthy(condition);
    }

    // ---- expressions: the general routine of each kind

    static Value integer_literal(I&, const Expr& e) { return Value::integer(e.as<IntegerLiteral>().value); }
    static Value float_literal(I&, const Expr& e) { return Value::floating(e.as<FloatLiteral>().value); }
    static Value string_literal(I&, const Expr& e) { return e.as<StringLiteral>().value; }
    static Value boolean_literal(I&, const Expr& e) { return Value::boolean(e.as<BooleanLiteral>().value); }
    static Value variable(I& in, const Expr& e) { return in.env.get(e.as<Variable>().name); }
    static Value binary_general(I& in, const Expr& e) {
        in.guard_stack();
        const auto& b = e.as<Binary>();
        const Value left = in.evaluate(*b.left);
        const Value right = in.evaluate(*b.right);
        return apply_binary(left, b.op, right);
    }
    static Value unary(I& in, const Expr& e) {
        in.guard_stack();
        const auto& u = e.as<Unary>();
        const Value operand = in.evaluate(*u.operand);
        return apply_unary(u.op, operand);
    }
    // A built-in, else the user function bound to the name, else an extension or Null.
    static Value call_general(I& in, const Expr& e) {
        in.guard_stack();
        return call_named(in, e.as<Call>());
    }
    static Value array_literal(I& in, const Expr& e) {
        in.guard_stack();
        return in.evaluate_array(e.as<ArrayLiteral>());
    }
    static Value dict_literal(I& in, const Expr& e) {
        in.guard_stack();
        return in.evaluate_dict(e.as<DictLiteral>());
    }
    static Value index(I& in, const Expr& e) {
        in.guard_stack();
        const auto& x = e.as<Index>();
        const Value target = in.evaluate(*x.target);
        const Value index = in.evaluate(*x.index);
        return index_value(target, index);
    }
    static Value range(I& in, const Expr& e) {
        in.guard_stack();
        return in.evaluate_range(e.as<Range>());
    }
    static bool general_test(I& in, const Expr& e) { return condition_holds(in.evaluate(e)); }

    static EvalRoutine general_eval(const Expr& e) {
        switch (e.kind) {
            case ExprKind::IntegerLiteral: return integer_literal;
            case ExprKind::FloatLiteral: return float_literal;
            case ExprKind::StringLiteral: return string_literal;
            case ExprKind::BooleanLiteral: return boolean_literal;
            case ExprKind::Variable: return variable;
            case ExprKind::Binary: return binary_general;
            case ExprKind::Unary: return unary;
            case ExprKind::Call: return call_general;
            case ExprKind::ArrayLiteral: return array_literal;
            case ExprKind::DictLiteral: return dict_literal;
            case ExprKind::Index: return index;
            case ExprKind::Range: return range;
        }
        return integer_literal;
    }

    // ---- expressions: routines for common shapes

    static Value builtin_call(I& in, const Expr& e) {
        in.guard_stack();
        const auto& call = e.as<Call>();
        return call_library(in, *call.library, call.args);
    }
    // A user-function call with few arguments: they are evaluated into a buffer on the host
    // stack, in order, before the call's scope exists. The buffer lives in a frame of its
    // own that is gone before the body runs, so a deep recursion keeps a small frame per
    // level (walking a long stack is what deep recursion pays for).
    template <std::size_t... Is>
    [[gnu::noinline]] static std::uint32_t start_user_call(I& in, const Call& call, const FunctionBody& function,
                                                           std::index_sequence<Is...>) {
        if constexpr (sizeof...(Is) == 0) {
            in.tick();
            return in.enter_call_inline(function, {});
        } else {
            // A braced list evaluates its elements in order, each made in place.
            Value args[] = {in.evaluate(*call.args[Is])...};
            in.tick();
            return in.enter_call_with<sizeof...(Is)>(function, args);
        }
    }
    // A call whose parameters are bound in place: the arguments stay in this frame for the
    // whole call. Such a body calls no user function, so the frame is never one of many.
    template <std::size_t... Is>
    [[gnu::noinline]] static Value call_binding_in_place(I& in, const Call& call, const FunctionBody& function,
                                                         std::index_sequence<Is...>) {
        Value args[] = {in.evaluate(*call.args[Is])...};
        in.tick();
        return in.call_in_place<sizeof...(Is)>(function, args);
    }
    template <std::size_t N>
    static Value user_call(I& in, const Expr& e) {
        in.guard_stack();
        const auto& call = e.as<Call>();
        const Value& function = in.env.get(call.callee);
        if (!function.is(ValueKind::Function)) return call_unbound(in, call);
        const FunctionBody& body = function.as_function();
        const FunctionHold hold(body);  // the arguments or the body may rebind the name
        if constexpr (N > 0) {
            if (body.in_place_arity == N) return call_binding_in_place(in, call, body, std::make_index_sequence<N>());
        }
        const std::uint32_t outer_start = start_user_call(in, call, body, std::make_index_sequence<N>());
        return in.run_call(body, outer_start);
    }
    static EvalRoutine call_routine(const Call& call) {
        if (call.builtin() != nullptr) return builtin_call;
        switch (call.args.size()) {
            case 0: return user_call<0>;
            case 1: return user_call<1>;
            case 2: return user_call<2>;
            case 3: return user_call<3>;
            case 4: return user_call<4>;
            default: return call_general;
        }
    }
    // An operand that is not a Node, where it lies (a literal's value is made).
    template <Operand S>
    [[gnu::always_inline]] static decltype(auto) read_operand(I& in, const Expr& e) {
        if constexpr (S == Operand::Var) {
            return in.env.get(e.as<Variable>().name);
        } else if constexpr (S == Operand::Int) {
            return Value::integer(e.as<IntegerLiteral>().value);
        } else if constexpr (S == Operand::Float) {
            return Value::floating(e.as<FloatLiteral>().value);
        } else {
            static_assert(S == Operand::Elem);
            const auto& x = e.as<Index>();
            return element_mostly_array(in.env.get(x.target->as<Variable>().name),
                                        in.env.get(x.index->as<Variable>().name));
        }
    }

    // A Var or an Elem operand where it lies, read without a call: an element of an array by
    // an Integer (null_value when out of range). Null when an Elem's container is no array or
    // its index no Integer.
    template <Operand S>
    [[gnu::always_inline]] static const Value* plain_read(I& in, const Expr& e) {
        if constexpr (S == Operand::Var) {
            const Value* v = &in.env.get(e.as<Variable>().name);
            if (v == nullptr) __builtin_unreachable();  // a read always finds a slot: no test for it
            return v;
        } else {
            static_assert(S == Operand::Elem);
            const auto& x = e.as<Index>();
            return array_element_or_none(in.env.get(x.target->as<Variable>().name),
                                         in.env.get(x.index->as<Variable>().name));
        }
    }

    // `a[i]`, `a[0]`, `record.name`: the container and the index are read where they lie.
    // `a[e]` with an `e` that binds nothing: `e` is evaluated, then the container read where
    // it lies (the same as before, since `e` cannot change it). `a[i][j]` and `a[i][0]`: the
    // inner element too is read where it lies, not copied out first.
    enum class IndexOperands { VarVar, VarInt, VarString, VarNode, ElemVar, ElemInt };
    template <IndexOperands S>
    static Value variable_index(I& in, const Expr& e) {
        const auto& x = e.as<Index>();
        if constexpr (S == IndexOperands::VarVar) {
            return index_mostly_array(in.env.get(x.target->as<Variable>().name),
                                      in.env.get(x.index->as<Variable>().name));
        } else if constexpr (S == IndexOperands::VarInt) {
            return index_mostly_array(in.env.get(x.target->as<Variable>().name),
                                      Value::integer(x.index->as<IntegerLiteral>().value));
        } else if constexpr (S == IndexOperands::VarString) {
            return index_value(in.env.get(x.target->as<Variable>().name), x.index->as<StringLiteral>().value);
        } else if constexpr (S == IndexOperands::ElemVar) {
            return index_mostly_array(read_operand<Operand::Elem>(in, *x.target), in.env.get(x.index->as<Variable>().name));
        } else if constexpr (S == IndexOperands::ElemInt) {
            return index_mostly_array(read_operand<Operand::Elem>(in, *x.target),
                                      Value::integer(x.index->as<IntegerLiteral>().value));
        } else {
            in.guard_stack();
            const Value index = in.evaluate(*x.index);
            return index_mostly_array(in.env.get(x.target->as<Variable>().name), index);
        }
    }
    static EvalRoutine index_routine(const Index& x) {
        if (operand_of(*x.target) == Operand::Elem) {
            if (x.index->kind == ExprKind::Variable) return variable_index<IndexOperands::ElemVar>;
            if (x.index->kind == ExprKind::IntegerLiteral) return variable_index<IndexOperands::ElemInt>;
        }
        if (x.target->kind != ExprKind::Variable) return index;
        switch (x.index->kind) {
            case ExprKind::Variable: return variable_index<IndexOperands::VarVar>;
            case ExprKind::IntegerLiteral: return variable_index<IndexOperands::VarInt>;
            case ExprKind::StringLiteral: return variable_index<IndexOperands::VarString>;
            case ExprKind::FloatLiteral:
            case ExprKind::BooleanLiteral:
            case ExprKind::Binary:
            case ExprKind::Unary:
            case ExprKind::Call:
            case ExprKind::ArrayLiteral:
            case ExprKind::DictLiteral:
            case ExprKind::Index:
            case ExprKind::Range:
                return binds_nothing(*x.index) ? variable_index<IndexOperands::VarNode> : index;
        }
        return index;
    }

    // Applies `apply` to the operands of `b`, which lie as L and R say.
    template <Operand L, Operand R, EvalRoutine EvaluateLeft = node_value, EvalRoutine EvaluateRight = node_value,
              class Apply>
    [[gnu::always_inline]] static auto with_operands(I& in, const Binary& b, Apply&& apply) {
        if constexpr (L == Operand::Node) {
            in.guard_stack();
            const Value left = EvaluateLeft(in, *b.left);
            if constexpr (R == Operand::Node) {
                const Value right = EvaluateRight(in, *b.right);
                return apply(left, right);
            } else {
                return apply(left, read_operand<R>(in, *b.right));
            }
        } else if constexpr (R == Operand::Node) {
            in.guard_stack();
            const Value right = in.evaluate(*b.right);  // binds nothing (operands_of)
            return apply(read_operand<L>(in, *b.left), right);
        } else {
            return apply(read_operand<L>(in, *b.left), read_operand<R>(in, *b.right));
        }
    }

    // EvaluateLeft: the routine of a left operand that is a Node, when known here (inline).
    template <TokenKind Op, Operand L, Operand R, EvalRoutine EvaluateLeft = node_value,
              EvalRoutine EvaluateRight = node_value>
    static Value binary(I& in, const Expr& e) {
        if constexpr (R == Operand::Int || R == Operand::Float) {
            // A literal on the right goes as its number (fast_arithmetic.h says why), never
            // made into a Value: that would take room in the frame, which in `f(n - 1) + 1`
            // is one of every level of a deep recursion.
            const auto& b = e.as<Binary>();
            const auto number = [&] {
                if constexpr (R == Operand::Int) return b.right->as<IntegerLiteral>().value;
                else return b.right->as<FloatLiteral>().value;
            };
            if constexpr (L == Operand::Node) {
                in.guard_stack();
                const Value left = EvaluateLeft(in, *b.left);
                return apply_binary_fast(left, Op, number());
            } else {
                return apply_binary_fast(read_operand<L>(in, *b.left), Op, number());
            }
        } else {
            return with_operands<L, R, EvaluateLeft, EvaluateRight>(
                in, e.as<Binary>(), [](const Value& l, const Value& r) { return apply_binary_fast(l, Op, r); });
        }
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
    template <TokenKind Op, Operand L, Operand R>
    static bool comparison_test(I& in, const Expr& e) {
        return with_operands<L, R>(in, e.as<Binary>(), [](const Value& l, const Value& r) {
            if (l.is(ValueKind::Integer) && r.is(ValueKind::Integer))
                return compare_integers<Op>(l.as_integer(), r.as_integer());
            return condition_holds(apply_binary_fast(l, Op, r));
        });
    }

    // `a and b` / `a or b` as a condition: both operands are evaluated, as always; two
    // Booleans combine inline.
    template <TokenKind Op>
    static bool logical_test(I& in, const Expr& e) {
        in.guard_stack();
        const auto& b = e.as<Binary>();
        const Value left = in.evaluate(*b.left);
        const Value right = in.evaluate(*b.right);
        if (left.is(ValueKind::Boolean) && right.is(ValueKind::Boolean))
            return Op == TokenKind::KwAnd ? left.as_boolean() && right.as_boolean()
                                          : left.as_boolean() || right.as_boolean();
        return condition_holds(apply_binary(left, Op, right));
    }

    // `a and b` where both operands are comparisons, as a condition. A comparison gives a
    // Boolean or Null, and `and` is true only for two true Booleans, so the condition holds
    // exactly when both comparisons hold as conditions; both are tested, left first, as both
    // operands are always evaluated.
    static bool comparisons_and_test(I& in, const Expr& e) {
        in.guard_stack();
        const auto& pair = e.as<ComparisonPair>();
        const bool left = pair.left_test(in, *pair.left);
        const bool right = pair.right_test(in, *pair.right);
        return left && right;
    }
    static bool is_comparison_pair(const Expr& left, TokenKind op, const Expr& right) {
        return op == TokenKind::KwAnd && is_comparison(left) && is_comparison(right);
    }
    static bool is_comparison(const Expr& e) {
        return e.kind == ExprKind::Binary && is_comparison_operator(e.as<Binary>().op);
    }

    static Operand operand_of(const Expr& e) {
        switch (e.kind) {
            case ExprKind::Variable: return Operand::Var;
            case ExprKind::IntegerLiteral: return Operand::Int;
            case ExprKind::FloatLiteral: return Operand::Float;
            case ExprKind::Index: {
                const auto& x = e.as<Index>();
                return x.target->kind == ExprKind::Variable && x.index->kind == ExprKind::Variable ? Operand::Elem
                                                                                                   : Operand::Node;
            }
            case ExprKind::StringLiteral:
            case ExprKind::BooleanLiteral:
            case ExprKind::Binary:
            case ExprKind::Unary:
            case ExprKind::Call:
            case ExprKind::ArrayLiteral:
            case ExprKind::DictLiteral:
            case ExprKind::Range:
                return Operand::Node;
        }
        return Operand::Node;
    }
    struct OperandPair {
        Operand left;
        Operand right;
    };
    static OperandPair operands_of(const Binary& b) {
        OperandPair where{operand_of(*b.left), operand_of(*b.right)};
        const bool left_may_change = where.left == Operand::Var || where.left == Operand::Elem;
        if (where.right == Operand::Node && left_may_change && !binds_nothing(*b.right)) where.left = Operand::Node;
        return where;
    }

    // make.template operator()<L, R>() for the L and R of `where`.
    template <Operand L, class Make>
    static auto choose_right(Operand right, Make make) {
        switch (right) {
            case Operand::Var: return make.template operator()<L, Operand::Var>();
            case Operand::Int: return make.template operator()<L, Operand::Int>();
            case Operand::Float: return make.template operator()<L, Operand::Float>();
            case Operand::Elem: return make.template operator()<L, Operand::Elem>();
            case Operand::Node: return make.template operator()<L, Operand::Node>();
        }
        return make.template operator()<L, Operand::Node>();
    }
    template <class Make>
    static auto choose(OperandPair where, Make make) {
        switch (where.left) {
            case Operand::Var: return choose_right<Operand::Var>(where.right, make);
            case Operand::Int: return choose_right<Operand::Int>(where.right, make);
            case Operand::Float: return choose_right<Operand::Float>(where.right, make);
            case Operand::Elem: return choose_right<Operand::Elem>(where.right, make);
            case Operand::Node: return choose_right<Operand::Node>(where.right, make);
        }
        return choose_right<Operand::Node>(where.right, make);
    }

    template <TokenKind Op>
    static EvalRoutine binary_for(OperandPair where) {
        return choose(where, []<Operand L, Operand R>() -> EvalRoutine { return binary<Op, L, R>; });
    }

    template <TokenKind Op>
    static TestRoutine comparison_test_for(OperandPair where) {
        return choose(where, []<Operand L, Operand R>() -> TestRoutine { return comparison_test<Op, L, R>; });
    }

    // The operators with routines of their own: arithmetic, and comparisons (which also
    // answer as conditions without making a Boolean).
    template <TokenKind... Ops> struct OperatorSet {};
    using ArithmeticOperators = OperatorSet<TokenKind::Plus, TokenKind::Minus, TokenKind::Star, TokenKind::Slash,
                                            TokenKind::Percent>;
    using ComparisonOperators = OperatorSet<TokenKind::Lt, TokenKind::LtEq, TokenKind::Gt, TokenKind::GtEq,
                                            TokenKind::EqEq, TokenKind::NotEq>;

    // make.template operator()<Op>() for `op` when it is one of Ops, else `otherwise`.
    template <TokenKind... Ops, class Make, class Result>
    static Result for_operator(OperatorSet<Ops...>, TokenKind op, Make make, Result otherwise) {
        Result chosen = otherwise;
        (void)((op == Ops && (chosen = make.template operator()<Ops>(), true)) || ...);
        return chosen;
    }

    // For `a + b`, `a - b`, `a * b`, `a / b` and `a % b`: make.template operator()<R>() with R the
    // routine binary_routine picks for the node, so that a statement can run it inline. Null
    // for any other node.
    template <class Make>
    static auto with_arithmetic_routine(const Expr& e, Make make) -> decltype(make.template operator()<binary_general>()) {
        using Result = decltype(make.template operator()<binary_general>());
        if (e.kind != ExprKind::Binary || is_float_root(e) || is_integer_root(e))
            return nullptr;  // a root runs by its own routine
        const auto& b = e.as<Binary>();
        const OperandPair where = operands_of(b);
        const auto with = [&]<TokenKind Op>() {
            return choose(where, [&]<Operand L, Operand R>() { return make.template operator()<binary<Op, L, R>>(); });
        };
        return for_operator(ArithmeticOperators{}, b.op, with, Result{nullptr});
    }

    // For `f(...) op k` (k an integer literal, up to four arguments), `f(x) op g(y)` and
    // `f(x, y) op g(z, w)`, with f and g no built-ins: make.template operator()<R>() with R a
    // routine that makes the calls itself, user_call known there and inlined. A recursion like
    // `f(n - 1) + 1` then keeps one host frame per level, not two, and `f(n - 1) + f(n - 2)`
    // saves two routine calls. Null for any other node.
    template <class Make>
    static auto with_operator_on_calls(const Binary& b, Make make) -> decltype(make.template operator()<binary_general>()) {
        using Result = decltype(make.template operator()<binary_general>());
        if (b.left->kind != ExprKind::Call) return nullptr;
        const auto user_call_arity = [](const Expr& e) -> std::size_t {
            return e.kind == ExprKind::Call && e.as<Call>().builtin() == nullptr ? e.as<Call>().args.size() : 0;
        };
        const std::size_t left = user_call_arity(*b.left);
        const std::size_t right = user_call_arity(*b.right);
        const bool number = b.right->kind == ExprKind::IntegerLiteral;
        const auto with = [&]<TokenKind Op>() -> Result {
            using enum Operand;
            if (left == 1 && right == 1) return make.template operator()<binary<Op, Node, Node, user_call<1>, user_call<1>>>();
            if (left == 2 && right == 2) return make.template operator()<binary<Op, Node, Node, user_call<2>, user_call<2>>>();
            if (!number) return nullptr;
            switch (left) {
                case 1: return make.template operator()<binary<Op, Node, Int, user_call<1>>>();
                case 2: return make.template operator()<binary<Op, Node, Int, user_call<2>>>();
                case 3: return make.template operator()<binary<Op, Node, Int, user_call<3>>>();
                case 4: return make.template operator()<binary<Op, Node, Int, user_call<4>>>();
                default: return nullptr;
            }
        };
        return for_operator(ArithmeticOperators{}, b.op, with, Result{nullptr});
    }

    static EvalRoutine binary_routine(const Binary& b) {
        const auto root_routine = []<EvalRoutine Root>() -> EvalRoutine { return Root; };
        if (const EvalRoutine root = with_tree_root<double>(b, root_routine)) return root;
        if (const EvalRoutine root = with_tree_root<std::int64_t>(b, root_routine)) return root;
        const EvalRoutine on_calls = with_operator_on_calls(b, []<EvalRoutine R>() -> EvalRoutine { return R; });
        if (on_calls != nullptr) return on_calls;
        const OperandPair s = operands_of(b);
        const auto with = [&]<TokenKind Op>() { return binary_for<Op>(s); };
        const EvalRoutine arithmetic = for_operator(ArithmeticOperators{}, b.op, with, EvalRoutine{nullptr});
        if (arithmetic != nullptr) return arithmetic;
        return for_operator(ComparisonOperators{}, b.op, with, EvalRoutine{binary_general});  // **, and, or: general
    }

    // For a comparison, or an `and` of two: make.template operator()<T>() with T the routine
    // test_routine picks for the node, so that a statement can test it inline. Null for any
    // other node.
    template <class Make>
    static auto with_comparison_test(const Expr& e, Make make) -> decltype(make.template operator()<general_test>()) {
        using Result = decltype(make.template operator()<general_test>());
        if (is_float_root(e)) {
            const Result on_doubles = with_float_comparison(e, make);
            if (on_doubles != nullptr) return on_doubles;
        }
        if (e.kind != ExprKind::Binary) return nullptr;
        const auto& b = e.as<Binary>();
        // Lowering builds this `and` as a ComparisonPair.
        if (is_comparison_pair(*b.left, b.op, *b.right)) return make.template operator()<comparisons_and_test>();
        const OperandPair where = operands_of(b);
        const auto with = [&]<TokenKind Op>() {
            return choose(where,
                          [&]<Operand L, Operand R>() { return make.template operator()<comparison_test<Op, L, R>>(); });
        };
        return for_operator(ComparisonOperators{}, b.op, with, Result{nullptr});
    }

    static TestRoutine test_routine(const Expr& e) {
        const TestRoutine on_doubles = with_float_comparison(e, []<TestRoutine Test>() -> TestRoutine { return Test; });
        if (on_doubles != nullptr) return on_doubles;
        if (e.kind != ExprKind::Binary) return general_test;
        const auto& b = e.as<Binary>();
        if (b.op == TokenKind::KwAnd)
            return is_comparison_pair(*b.left, b.op, *b.right) ? comparisons_and_test : logical_test<TokenKind::KwAnd>;
        if (b.op == TokenKind::KwOr) return logical_test<TokenKind::KwOr>;
        const OperandPair s = operands_of(b);
        const auto with = [&]<TokenKind Op>() { return comparison_test_for<Op>(s); };
        return for_operator(ComparisonOperators{}, b.op, with, TestRoutine{general_test});
    }

    // ---- number trees: float trees (float_trees.h) on unboxed doubles and integer trees
    // (integer_trees.h) on unboxed 64-bit integers, N the number; TreeNumber<N> says what
    // differs between the two

    // Where an operand of a tree's node lies: a variable, a literal of the tree's number, an
    // element `a[i]` of two variables, or a node of the tree.
    enum class TreeOperand : std::uint8_t { Var, Literal, Elem, Node };

    template <class N>
    static TreeOperand tree_operand_of(const Expr& e) {
        if (e.kind == ExprKind::Variable) return TreeOperand::Var;
        if (e.kind == TreeNumber<N>::literal) return TreeOperand::Literal;
        if (e.kind == ExprKind::Index) return TreeOperand::Elem;
        return TreeOperand::Node;
    }
    // How the plain routines read the same operand.
    template <class N>
    static constexpr Operand plain(TreeOperand where) {
        switch (where) {
            case TreeOperand::Var: return Operand::Var;
            case TreeOperand::Literal: return std::is_same_v<N, double> ? Operand::Float : Operand::Int;
            case TreeOperand::Elem: return Operand::Elem;
            case TreeOperand::Node: return Operand::Node;
        }
        return Operand::Node;
    }

    // An operand as a number, into `out`; false when it is not of the tree's kind. Reads
    // only: nothing is made, nothing reported. (A flag returned beside the number would be
    // tested twice: once where a variable's kind is checked, once by the caller.)
    template <class N, TreeOperand S>
    [[gnu::always_inline]] static bool tree_operand(I& in, const Expr& e, N& out) {
        if constexpr (S == TreeOperand::Literal) {
            out = TreeNumber<N>::literal_value(e);
            return true;
        } else if constexpr (S == TreeOperand::Node) {
            const TreeResult<N> result = TreeNumber<N>::routine(e)(in, e);
            out = result.value;
            return result.ok;
        } else {
            // An element of anything but an array fails the tree too: its plain routine reads it.
            const Value* v = plain_read<S == TreeOperand::Var ? Operand::Var : Operand::Elem>(in, e);
            if (v == nullptr || !v->is(TreeNumber<N>::kind)) [[unlikely]] return false;
            out = TreeNumber<N>::of(*v);
            return true;
        }
    }

    template <class N, TokenKind Op, TreeOperand L, TreeOperand R>
    static TreeResult<N> tree_node(I& in, const Expr& e) {
        const auto& b = e.as<Binary>();
        N left;
        N right;
        if (!tree_operand<N, L>(in, *b.left, left)) [[unlikely]] return {N{}, false};
        if (!tree_operand<N, R>(in, *b.right, right)) [[unlikely]] return {N{}, false};
        return TreeNumber<N>::template apply<Op>(left, right);
    }

    // A tree's arithmetic root: one Value from the tree on numbers, or, when an operand is of
    // another kind (or an integer divisor 0), the value the plain routine of its shape gives
    // (the tree has no effect, so evaluating it again is the same as evaluating it once).
    template <class N, TokenKind Op, TreeOperand L, TreeOperand R>
    static Value tree_root(I& in, const Expr& e) {
        in.guard_stack();
        const TreeResult<N> result = tree_node<N, Op, L, R>(in, e);
        if (result.ok) [[likely]] return TreeNumber<N>::make(result.value);
        return binary<Op, plain<N>(L), plain<N>(R)>(in, e);
    }

    // `name = root`: the number written straight into the variable's slot when the slot that
    // a write would change is the one a read finds and holds no payload (else as `set`).
    // The rest goes out of line, so that a tree on two leaves makes no call at all.
    template <class N, TokenKind Op, TreeOperand L, TreeOperand R>
    static void assign_tree(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        in.guard_stack();
        const TreeResult<N> result = tree_node<N, Op, L, R>(in, *a.value);
        if (result.ok) [[likely]] {
            Value* slot = in.env.update_slot(a.name);
            if (slot != nullptr && !Value::is_heap_kind(slot->kind())) [[likely]] {
                TreeNumber<N>::replace(*slot, result.value);
                return;
            }
        }
        return assign_tree_by_rule<N, Op, L, R>(in, s, result);
    }
    template <class N, TokenKind Op, TreeOperand L, TreeOperand R>
    [[gnu::noinline]] static void assign_tree_by_rule(I& in, const Stmt& s, TreeResult<N> result) {
        const auto& a = s.as<Assign>();
        if (result.ok)
            in.env.set(a.name, TreeNumber<N>::make(result.value));
        else
            in.env.set(a.name, binary<Op, plain<N>(L), plain<N>(R)>(in, *a.value));
    }

    // A comparison rooting float trees, as a condition: the doubles compared, or the plain test.
    template <TokenKind Op, TreeOperand L, TreeOperand R>
    static bool float_comparison_test(I& in, const Expr& e) {
        in.guard_stack();
        const auto& b = e.as<Binary>();
        double left;
        double right;
        if (tree_operand<double, L>(in, *b.left, left) && tree_operand<double, R>(in, *b.right, right)) [[likely]]
            return arithmetic::float_comparison(left, arithmetic::binary_op(Op), right);
        return comparison_test<Op, plain<double>(L), plain<double>(R)>(in, e);
    }

    // make.template operator()<L, R>() for where the operands of `b` lie.
    template <class N, class Make>
    static auto choose_tree(const Binary& b, Make make) {
        const auto right = [&]<TreeOperand L>() {
            switch (tree_operand_of<N>(*b.right)) {
                case TreeOperand::Var: return make.template operator()<L, TreeOperand::Var>();
                case TreeOperand::Literal: return make.template operator()<L, TreeOperand::Literal>();
                case TreeOperand::Elem: return make.template operator()<L, TreeOperand::Elem>();
                case TreeOperand::Node: return make.template operator()<L, TreeOperand::Node>();
            }
            return make.template operator()<L, TreeOperand::Node>();
        };
        switch (tree_operand_of<N>(*b.left)) {
            case TreeOperand::Var: return right.template operator()<TreeOperand::Var>();
            case TreeOperand::Literal: return right.template operator()<TreeOperand::Literal>();
            case TreeOperand::Elem: return right.template operator()<TreeOperand::Elem>();
            case TreeOperand::Node: return right.template operator()<TreeOperand::Node>();
        }
        return right.template operator()<TreeOperand::Node>();
    }

    using FloatArithmetic = OperatorSet<TokenKind::Plus, TokenKind::Minus, TokenKind::Star, TokenKind::Slash>;
    // The operators of a tree's nodes.
    template <class N>
    using TreeArithmetic = std::conditional_t<std::is_same_v<N, double>, FloatArithmetic, ArithmeticOperators>;

    // The routine of a tree's node below its root (its children in place).
    template <class N>
    static auto tree_routine(const Binary& node) {
        using Routine = TreeResult<N> (*)(I&, const Expr&);
        const auto with = [&]<TokenKind Op>() {
            return choose_tree<N>(node, []<TreeOperand L, TreeOperand R>() -> Routine { return tree_node<N, Op, L, R>; });
        };
        return for_operator(TreeArithmetic<N>{}, node.op, with, Routine{nullptr});
    }

    // Which shapes of a tree's root have routines: those with a node of the tree on the left,
    // with one on either side, or also those on two leaves (but not two literals).
    enum class RootShapes { LeftNode, AnyNode, AnyButLiterals };
    template <RootShapes Shapes, TreeOperand L, TreeOperand R>
    static constexpr bool has_root_routine() {
        if constexpr (Shapes == RootShapes::LeftNode) return L == TreeOperand::Node;
        else if constexpr (Shapes == RootShapes::AnyNode) return L == TreeOperand::Node || R == TreeOperand::Node;
        else return L != TreeOperand::Literal || R != TreeOperand::Literal;
    }

    // make.template operator()<Op, L, R>() for a tree's root `e` whose operator is one of Ops
    // and whose operands lie as L and R say, when Shapes has a routine for them; else null.
    template <class N, RootShapes Shapes, TokenKind First, TokenKind... Ops, class Make>
    static auto with_tree_shape(const Expr& e, OperatorSet<First, Ops...> ops, Make make)
        -> decltype(make.template operator()<First, TreeOperand::Node, TreeOperand::Node>()) {
        using Result = decltype(make.template operator()<First, TreeOperand::Node, TreeOperand::Node>());
        if (!(std::is_same_v<N, double> ? is_float_root(e) : is_integer_root(e))) return nullptr;
        const auto& b = e.as<Binary>();
        const auto with = [&]<TokenKind Op>() {
            return choose_tree<N>(b, [&]<TreeOperand L, TreeOperand R>() -> Result {
                if constexpr (has_root_routine<Shapes, L, R>())
                    return make.template operator()<Op, L, R>();
                else
                    return nullptr;
            });
        };
        return for_operator(ops, b.op, with, Result{nullptr});
    }
    // For a tree's arithmetic root: make.template operator()<R>() with R its routine, so that
    // a statement can run it inline. Null for any other node. A root on two leaves has none:
    // as an operand, the plain routine of its shape does as well.
    template <class N, class Make>
    static auto with_tree_root(const Expr& e, Make make) -> decltype(make.template operator()<binary_general>()) {
        return with_tree_shape<N, RootShapes::AnyNode>(e, TreeArithmetic<N>{}, [&]<TokenKind Op, TreeOperand L, TreeOperand R>() {
            return make.template operator()<tree_root<N, Op, L, R>>();
        });
    }
    // The statement routine of `name = root` for a tree's root, the float roots on two leaves
    // included (integer trees have none); null for any other node.
    template <class N>
    static ExecRoutine assign_tree_for(const Expr& value) {
        constexpr RootShapes shapes = std::is_same_v<N, double> ? RootShapes::AnyButLiterals : RootShapes::AnyNode;
        return with_tree_shape<N, shapes>(
            value, TreeArithmetic<N>{}, []<TokenKind Op, TreeOperand L, TreeOperand R>() -> ExecRoutine {
                return assign_tree<N, Op, L, R>;
            });
    }
    // The same for a comparison rooting float trees (they have a tree on the left), with T its
    // test routine.
    template <class Make>
    static auto with_float_comparison(const Expr& e, Make make) -> decltype(make.template operator()<general_test>()) {
        return with_tree_shape<double, RootShapes::LeftNode>(e, ComparisonOperators{}, [&]<TokenKind Op, TreeOperand L, TreeOperand R>() {
            return make.template operator()<float_comparison_test<Op, L, R>>();
        });
    }
    static bool is_float_root(const Expr& e) {
        return e.kind == ExprKind::Binary && e.as<Binary>().float_root;
    }
    static bool is_integer_root(const Expr& e) {
        return e.kind == ExprKind::Binary && e.as<Binary>().integer_root;
    }

    static EvalRoutine eval_routine(const Expr& e) {
        switch (e.kind) {
            case ExprKind::IntegerLiteral: return integer_literal;
            case ExprKind::FloatLiteral: return float_literal;
            case ExprKind::StringLiteral: return string_literal;
            case ExprKind::BooleanLiteral: return boolean_literal;
            case ExprKind::Variable: return variable;
            case ExprKind::Binary: return binary_routine(e.as<Binary>());
            case ExprKind::Call: return call_routine(e.as<Call>());
            case ExprKind::Index: return index_routine(e.as<Index>());
            case ExprKind::Unary:
            case ExprKind::ArrayLiteral:
            case ExprKind::DictLiteral:
            case ExprKind::Range:
                return general_eval(e);
        }
        return general_eval(e);
    }

    // ---- statements

    // ---- statements: the general routine of each kind

    // Assignments, with the updates in place that are part of their rule (execute_assign).
    static void assign_general(I& in, const Stmt& s) {
        in.guard_stack();
        const auto& a = s.as<Assign>();
        in.execute_assign(a.name, *a.value);
    }
    static void compound_general(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_compound_assign(s.as<CompoundAssign>());
    }
    static void function_def(I& in, const Stmt& s) {
        const auto& def = s.as<FunctionDef>();
        in.set_variable(def.name, def.function);  // shares the body; it is never changed
    }
    // `if`: the branch its condition picks, the condition tested by `holds`.
    template <class Holds>
    [[gnu::always_inline]] static void run_if(I& in, const If& st, Holds holds) {
        in.guard_stack();
        if (holds())
            in.run_block(st.then_body);
        else
            in.run_block(st.else_body);
    }
    // With the condition tested by the routine the statement holds.
    static void if_statement(I& in, const Stmt& s) {
        const auto& st = s.as<If>();
        run_if(in, st, [&] { return st.test(in, *st.condition); });
    }
    // With the condition tested by Test, known here, so inline.
    template <TestRoutine Test>
    static void if_with(I& in, const Stmt& s) {
        const auto& st = s.as<If>();
        run_if(in, st, [&] { return Test(in, *st.condition); });
    }
    static void while_statement(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_while(s.as<While>());
    }
    template <TestRoutine Test>
    static void while_with(I& in, const Stmt& s) {
        in.guard_stack();
        const auto& w = s.as<While>();
        run_while(in, w.body, [&] { return Test(in, *w.condition); });
    }
    static void for_statement(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_for(s.as<For>());
    }
    static void match_general(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_match(s.as<Match>());
    }
    static void try_statement(I& in, const Stmt& s) {
        in.guard_stack();
        in.execute_try(s.as<Try>());
    }
    static void return_statement(I& in, const Stmt& s) {
        const auto& ret = s.as<Return>();
        Value value = ret.value ? in.evaluate(*ret.value) : Value();
        in.set_return(std::move(value));
    }
    // `return name`: the variable read where it lies.
    static void return_variable(I& in, const Stmt& s) {
        in.set_return(in.env.get(s.as<Return>().value->as<Variable>().name));
    }
    static void break_statement(I& in, const Stmt&) { in.control |= I::breaking; }
    static void continue_statement(I& in, const Stmt&) { in.control |= I::continuing; }
    static void global_statement(I& in, const Stmt& s) { in.declare_global(s.as<Global>().name); }
    static void expression_statement(I& in, const Stmt& s) {
        const Value discarded = in.evaluate(*s.as<ExprStmt>().expr);
    }

    static ExecRoutine general_exec(const Stmt& s) {
        switch (s.kind) {
            case StmtKind::Let:
            case StmtKind::Assign:
                return assign_general;
            case StmtKind::CompoundAssign: return compound_general;
            case StmtKind::FunctionDef: return function_def;
            case StmtKind::If: return if_statement;
            case StmtKind::While: return while_statement;
            case StmtKind::For: return for_statement;
            case StmtKind::Match: return match_general;
            case StmtKind::Try: return try_statement;
            case StmtKind::Return: return return_statement;
            case StmtKind::Break: return break_statement;
            case StmtKind::Continue: return continue_statement;
            case StmtKind::Global: return global_statement;
            case StmtKind::ExprStmt: return expression_statement;
        }
        return expression_statement;
    }

    // ---- statements: routines for common shapes

    // Whether a statement reads its operands that are variables, literals or elements where
    // they lie, or through their nodes' routines (which, with warnings, explain a null).
    enum class Reads { InPlace, ByRoutine };
    static Operand statement_operand(const Expr& e, Reads reads) {
        return reads == Reads::InPlace ? operand_of(e) : Operand::Node;
    }

    // Rule run in a routine of its own: a statement routine whose short path makes no call
    // leaves every other case here, so that it saves no registers itself.
    template <ExecRoutine Rule>
    [[gnu::noinline]] static void out_of_line(I& in, const Stmt& s) {
        Rule(in, s);
    }

    // An operand that is not a Node, read without a call: where a variable or an element
    // lies (null as plain_read says), or a literal's value made in `literal`.
    template <Operand S>
    [[gnu::always_inline]] static const Value* plain_operand(I& in, const Expr& e, Value& literal) {
        if constexpr (S == Operand::Var || S == Operand::Elem) {
            return plain_read<S>(in, e);
        } else {
            literal = read_operand<S>(in, e);
            return &literal;
        }
    }

    // `name = e`, with `e` lying as E says (and evaluated by Evaluate, when given).
    template <Operand E, EvalRoutine Evaluate = node_value>
    static void assign(I& in, const Stmt& s) {
        if constexpr (E == Operand::Var || E == Operand::Elem) {
            // `x = y`, `x = a[i]` with two values that hold no payload: the two words copied
            // slot to slot. Nothing on this path calls out, so the routine saves no registers;
            // every other case goes to the write rule, which reads the operand again (a read
            // has no effect).
            const auto& a = s.as<Assign>();
            const Value* source = plain_read<E>(in, *a.value);
            if (source != nullptr && !Value::is_heap_kind(source->kind())) {
                Value* slot = in.env.update_slot(a.name);
                if (slot != nullptr && !Value::is_heap_kind(slot->kind())) {
                    slot->replace_with_plain(*source);
                    return;
                }
            }
            return out_of_line<assign_rule<E, Evaluate>>(in, s);
        } else {
            assign_rule<E, Evaluate>(in, s);
        }
    }
    template <Operand E, EvalRoutine Evaluate>
    [[gnu::always_inline]] static void assign_rule(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        in.env.set(a.name, element_of<E, Evaluate>(in, *a.value));
    }
    static ExecRoutine plain_assign_for(const Expr& value, Reads reads) {
        if (reads == Reads::InPlace) {
            if (const ExecRoutine root = assign_tree_for<double>(value)) return root;
            if (const ExecRoutine root = assign_tree_for<std::int64_t>(value)) return root;
            if (value.kind == ExprKind::Binary) {
                const ExecRoutine on_calls = with_operator_on_calls(
                    value.as<Binary>(), []<EvalRoutine Evaluate>() -> ExecRoutine { return assign<Operand::Node, Evaluate>; });
                if (on_calls != nullptr) return on_calls;
            }
            const ExecRoutine fused = with_arithmetic_routine(
                value, []<EvalRoutine Evaluate>() -> ExecRoutine { return assign<Operand::Node, Evaluate>; });
            if (fused != nullptr) return fused;
        }
        switch (statement_operand(value, reads)) {
            case Operand::Var: return assign<Operand::Var>;
            case Operand::Int: return assign<Operand::Int>;
            case Operand::Float: return assign<Operand::Float>;
            case Operand::Elem: return assign<Operand::Elem>;
            case Operand::Node: return assign<Operand::Node>;
        }
        return assign<Operand::Node>;
    }

    // `name = name + e`: appended in place when the variable holds a String, else plain.
    static void self_plus(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        if (in.env.get(a.name).is(ValueKind::String)) {
            in.execute_assign(a.name, *a.value);
            return;
        }
        in.env.set(a.name, in.evaluate(*a.value));
    }
    // The same with the sum made here: the variable's value is copied before `e` runs (which
    // may rebind it), `e` evaluated by Evaluate (its node's routine, or that very routine,
    // known here, so inline), then the operator applied, as the node of `name + e` would.
    template <EvalRoutine Evaluate = node_value>
    static void self_plus_inline(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        if (in.env.get(a.name).is(ValueKind::String)) {
            in.execute_assign(a.name, *a.value);
            return;
        }
        in.guard_stack();
        const Value left = in.env.get(a.name);
        const Value right = Evaluate(in, *a.value->as<Binary>().right);
        in.env.set(a.name, apply_binary_fast(left, TokenKind::Plus, right));
    }
    static ExecRoutine self_plus_for(const Expr& right) {
        const ExecRoutine fused = with_arithmetic_routine(
            right, []<EvalRoutine Evaluate>() -> ExecRoutine { return self_plus_inline<Evaluate>; });
        return fused != nullptr ? fused : self_plus_inline<>;
    }

    // `name = name + e` with an `e` that binds nothing (lying as E says), when the variable is
    // read from and written to one slot: the sum is made there (reading the variable before or
    // after `e` is the same, since `e` cannot change it), and a String gets the text appended
    // in place (a copy is made first only if another value shares it).
    template <Operand E, EvalRoutine Evaluate = node_value>
    static void self_append(I& in, const Stmt& s) {
        if constexpr (E != Operand::Node) {
            // Nothing to evaluate: two Integers or two Floats are added inline, where nothing
            // calls out (so the routine saves no registers); every other case goes to the rule
            // below, which reads the operand again (a read has no effect).
            if (add_plain_in_place<E>(in, s)) return;
            return out_of_line<self_append_rule<E, Evaluate>>(in, s);
        } else {
            self_append_rule<E, Evaluate>(in, s);
        }
    }
    template <Operand E>
    [[gnu::always_inline]] static bool add_plain_in_place(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        Value* slot = in.env.update_slot(a.name);
        if (slot == nullptr) return false;
        Value literal;
        const Value* right = plain_operand<E>(in, *a.value->as<Binary>().right, literal);
        if (right == nullptr) return false;
        if (slot->is(ValueKind::Integer) && right->is(ValueKind::Integer)) {
            slot->replace_integer(
                arithmetic::integer_arithmetic(slot->as_integer(), arithmetic::BinaryOp::Add, right->as_integer()));
        } else if (slot->is(ValueKind::Float) && right->is(ValueKind::Float)) {
            slot->replace_with_float(
                arithmetic::float_arithmetic(slot->as_float(), arithmetic::BinaryOp::Add, right->as_float()));
        } else {
            return false;
        }
        return true;
    }
    template <Operand E, EvalRoutine Evaluate>
    [[gnu::always_inline]] static void self_append_rule(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        Value* slot = in.env.update_slot(a.name);
        if (slot == nullptr) {
            self_plus(in, s);
            return;
        }
        const auto& right = operand_value<E, Evaluate>(in, *a.value->as<Binary>().right);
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

    static ExecRoutine self_append_for(const Expr& right) {
        const ExecRoutine fused = with_arithmetic_routine(
            right, []<EvalRoutine Evaluate>() -> ExecRoutine { return self_append<Operand::Node, Evaluate>; });
        if (fused != nullptr) return fused;
        switch (operand_of(right)) {
            case Operand::Var: return self_append<Operand::Var>;
            case Operand::Int: return self_append<Operand::Int>;
            case Operand::Float: return self_append<Operand::Float>;
            case Operand::Elem: return self_append<Operand::Elem>;
            case Operand::Node: return self_append<Operand::Node>;
        }
        return self_append<Operand::Node>;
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
    template <bool Add>
    static void step(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        const auto k = a.value->as<Binary>().right->as<IntegerLiteral>().value;
        if (!step_in_place<Add>(in, a.name, k)) in.execute_assign(a.name, *a.value);
    }
    // `name += k` / `name -= k`.
    template <bool Add>
    static void compound_step(I& in, const Stmt& s) {
        const auto& a = s.as<CompoundAssign>();
        if (!step_in_place<Add>(in, a.name, a.value->as<IntegerLiteral>().value)) in.execute_compound_assign(a);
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
                const auto& b = e.as<Binary>();
                return levels > 0 && binds_nothing(*b.left, levels - 1) && binds_nothing(*b.right, levels - 1);
            }
            case ExprKind::Index: {
                const auto& x = e.as<Index>();
                return levels > 0 && binds_nothing(*x.target, levels - 1) && binds_nothing(*x.index, levels - 1);
            }
            case ExprKind::Unary: return levels > 0 && binds_nothing(*e.as<Unary>().operand, levels - 1);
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
    static void push_self(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        Value* slot = in.env.update_slot(a.name);
        if (slot == nullptr || !slot->is(ValueKind::Array)) {
            in.execute_assign(a.name, *a.value);
            return;
        }
        Value element = in.evaluate(*a.value->as<Call>().args[1]);
        slot->array_mut().push_back(std::move(element));
    }

    static bool is_variable(const Expr& e, Symbol name) {
        return e.kind == ExprKind::Variable && e.as<Variable>().name == name;
    }

    // `name = set(name, k, e)` (an extension that stores an element) with a `k` and an `e`
    // that bind nothing, while `set` is the library's: an array element is stored where the
    // variable's array lies. `k` and `e` lie as K and E say; those that are not Nodes are
    // read after the Nodes are evaluated, and the variable last, which is the same, since
    // nothing evaluated can change them. The element is copied out before the store, so
    // `a = set(a, 0, a)` stores the old array, as the general rule does.
    template <Operand K, Operand E, EvalRoutine Evaluate = node_value>
    static void set_self(I& in, const Stmt& s) {
        if constexpr (K != Operand::Node && K != Operand::Float && E != Operand::Node) {
            // Nothing to evaluate: the store is tried inline, where nothing calls out (so the
            // routine saves no registers), and every other case goes to the rule below, which
            // reads the operands again (a read has no effect).
            if (store_plain_element<K, E>(in, s)) return;
            return out_of_line<set_self_rule<K, E, Evaluate>>(in, s);
        } else {
            set_self_rule<K, E, Evaluate>(in, s);
        }
    }
    // `name = set(name, k, root)`, k a variable and root a float tree's: the double is
    // written over an element that holds no payload, in an array no other value shares;
    // every other case goes to the rule, which evaluates the tree again (it has no effect).
    template <TokenKind Op, TreeOperand L, TreeOperand R>
    static void set_self_tree(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        const auto& call = a.value->as<Call>();
        if (!in.env.is_bound(call.callee)) {  // else a definition of the script's own
            in.guard_stack();
            const FloatResult element = tree_node<double, Op, L, R>(in, *call.args[2]);
            const Value& key = read_operand<Operand::Var>(in, *call.args[1]);
            if (element.ok) {
                if (Value* target = plain_element_in_place(in, a.name, key)) {
                    target->replace_with_float(element.value);
                    return;
                }
            }
        }
        return out_of_line<set_self_rule<Operand::Var, Operand::Node, tree_root<double, Op, L, R>>>(in, s);
    }
    // The element `key` of the array in `name`'s slot, to be written over where it lies: null
    // unless the key is an Integer in range, no other value shares the array, and the element
    // holds no payload to release.
    [[gnu::always_inline]] static Value* plain_element_in_place(I& in, Symbol name, const Value& key) {
        if (!key.is(ValueKind::Integer)) return nullptr;
        Value* slot = in.env.update_slot(name);
        std::vector<Value>* items = slot != nullptr ? slot->unshared_array_items() : nullptr;
        if (items == nullptr || !has_element(*items, key.as_integer())) return nullptr;
        Value& target = (*items)[static_cast<std::size_t>(key.as_integer())];
        return Value::is_heap_kind(target.kind()) ? nullptr : &target;
    }
    // The store of set_self when the variable holds an array no other value shares, the key
    // is an Integer in range, and the element and the one it replaces hold no payload: the
    // element's two words are written over the old ones. False, having changed nothing, in
    // every other case.
    template <Operand K, Operand E>
    [[gnu::always_inline]] static bool store_plain_element(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        const auto& call = a.value->as<Call>();
        if (in.env.is_bound(call.callee)) return false;  // a definition of the script's own
        Value literal;
        const Value* element = plain_operand<E>(in, *call.args[2], literal);
        if (element == nullptr || Value::is_heap_kind(element->kind())) return false;
        Value* target = plain_element_in_place(in, a.name, read_operand<K>(in, *call.args[1]));
        if (target == nullptr) return false;
        target->replace_with_plain(*element);
        return true;
    }
    template <Operand K, Operand E, EvalRoutine Evaluate>
    [[gnu::always_inline]] static void set_self_rule(I& in, const Stmt& s) {
        const auto& a = s.as<Assign>();
        const auto& call = a.value->as<Call>();
        if (in.env.is_bound(call.callee)) {  // a definition of the script's own
            in.execute_assign(a.name, *a.value);
            return;
        }
        if constexpr (K == Operand::Node) {
            in.guard_stack();
            const Value key = in.evaluate(*call.args[1]);
            store_self(in, a.name, key, element_of<E, Evaluate>(in, *call.args[2]));
        } else {
            Value element = element_of<E, Evaluate>(in, *call.args[2]);
            store_self(in, a.name, read_operand<K>(in, *call.args[1]), std::move(element));
        }
    }
    // An operand that lies as E says: where it lies, or the value Evaluate gives (the routine
    // the node holds, or that very routine, known here, so inline).
    template <Operand E, EvalRoutine Evaluate>
    [[gnu::always_inline]] static decltype(auto) operand_value(I& in, const Expr& e) {
        if constexpr (E != Operand::Node)
            return read_operand<E>(in, e);
        else
            return Evaluate(in, e);
    }
    // The value of an expression that lies as E says, as a Value of its own.
    template <Operand E, EvalRoutine Evaluate = node_value>
    [[gnu::always_inline]] static Value element_of(I& in, const Expr& e) {
        if constexpr (E != Operand::Node)
            return read_operand<E>(in, e);
        else
            return Evaluate(in, e);
    }
    [[gnu::always_inline]] static void store_self(I& in, Symbol name, const Value& key, Value element) {
        Value* slot = in.env.update_slot(name);
        if (slot != nullptr && slot->is(ValueKind::Array) && key.is(ValueKind::Integer)) {
            const std::int64_t i = key.as_integer();
            if (has_element(slot->as_array(), i)) {
                slot->array_mut()[static_cast<std::size_t>(i)] = std::move(element);
                return;
            }
        }
        // The key may be the variable itself, which the store empties first: it goes as a copy.
        in.store_into_variable(name, in.env.get(name), Value(key), std::move(element));
    }
    template <Operand K>
    static ExecRoutine set_self_for_element(const Expr& element, Reads reads) {
        if constexpr (K == Operand::Var) {
            if (reads == Reads::InPlace) {
                const ExecRoutine root = with_tree_shape<double, RootShapes::AnyNode>(
                    element, FloatArithmetic{},
                    []<TokenKind Op, TreeOperand L, TreeOperand R>() -> ExecRoutine { return set_self_tree<Op, L, R>; });
                if (root != nullptr) return root;
                const ExecRoutine fused = with_arithmetic_routine(
                    element, []<EvalRoutine Evaluate>() -> ExecRoutine { return set_self<K, Operand::Node, Evaluate>; });
                if (fused != nullptr) return fused;
            }
        }
        return choose_right<K>(statement_operand(element, reads), []<Operand, Operand E>() -> ExecRoutine { return set_self<K, E>; });
    }
    static ExecRoutine set_self_for(const Expr& key, const Expr& element, Reads reads) {
        switch (statement_operand(key, reads)) {
            case Operand::Var: return set_self_for_element<Operand::Var>(element, reads);
            case Operand::Int: return set_self_for_element<Operand::Int>(element, reads);
            case Operand::Float:
            case Operand::Elem:
            case Operand::Node:
                return set_self_for_element<Operand::Node>(element, reads);
        }
        return set_self_for_element<Operand::Node>(element, reads);
    }

    static ExecRoutine assign_routine(const Assign& a, Reads reads) {
        const Expr& value = *a.value;
        if (value.kind == ExprKind::Binary && !is_float_root(value)) {
            const auto& b = value.as<Binary>();
            if (is_variable(*b.left, a.name)) {
                if (b.right->kind == ExprKind::IntegerLiteral && b.op == TokenKind::Plus) return step<true>;
                if (b.right->kind == ExprKind::IntegerLiteral && b.op == TokenKind::Minus) return step<false>;
                if (b.op == TokenKind::Plus && reads == Reads::ByRoutine) return self_plus;
                if (b.op == TokenKind::Plus)
                    return binds_nothing(*b.right) ? self_append_for(*b.right) : self_plus_for(*b.right);
            }
        } else if (value.kind == ExprKind::Call) {
            const auto& c = value.as<Call>();
            if (c.builtin() != nullptr && c.builtin()->in_place == InPlaceUpdate::AppendElement && c.args.size() >= 2 &&
                is_variable(*c.args[0], a.name) && binds_nothing(*c.args[1]))
                return push_self;
            // A built-in or an extension that offers an update in place, called on the variable
            // itself, may update it where it lies (execute_assign).
            if (c.library != nullptr && c.library->in_place != InPlaceUpdate::None && !c.args.empty() &&
                is_variable(*c.args[0], a.name)) {
                const bool store = c.library->in_place == InPlaceUpdate::StoreElement && !c.names_builtin;
                return store && c.args.size() == 3 && binds_nothing(*c.args[1]) && binds_nothing(*c.args[2])
                           ? set_self_for(*c.args[1], *c.args[2], reads)
                           : assign_general;
            }
        }
        return plain_assign_for(value, reads);
    }

    static ExecRoutine compound_routine(const CompoundAssign& a) {
        if (a.value->kind == ExprKind::IntegerLiteral) {
            if (a.op == TokenKind::PlusEq) return compound_step<true>;
            if (a.op == TokenKind::MinusEq) return compound_step<false>;
        }
        return compound_general;
    }

    // Integer-literal arms compare without making the pattern's Value.
    static void match_statement(I& in, const Stmt& s) {
        in.guard_stack();
        const auto& m = s.as<Match>();
        const Value subject = in.evaluate(*m.subject);
        for (const MatchArm& arm : m.arms) {
            bool chosen = true;
            if (arm.pattern) {
                if (arm.pattern->kind == ExprKind::IntegerLiteral) {
                    chosen = subject.is(ValueKind::Integer) &&
                             subject.as_integer() == arm.pattern->as<IntegerLiteral>().value;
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

    static ExecRoutine exec_routine(const Stmt& s, Reads reads = Reads::InPlace) {
        switch (s.kind) {
            case StmtKind::Let:
            case StmtKind::Assign:
                return assign_routine(s.as<Assign>(), reads);
            case StmtKind::CompoundAssign: return compound_routine(s.as<CompoundAssign>());
            case StmtKind::Match: return match_statement;
            case StmtKind::If: {
                const ExecRoutine fused = with_comparison_test(
                    *s.as<If>().condition, []<TestRoutine Test>() -> ExecRoutine { return if_with<Test>; });
                return fused != nullptr && reads == Reads::InPlace ? fused : general_exec(s);
            }
            case StmtKind::While: {
                const ExecRoutine fused = with_comparison_test(
                    *s.as<While>().condition, []<TestRoutine Test>() -> ExecRoutine { return while_with<Test>; });
                return fused != nullptr && reads == Reads::InPlace ? fused : general_exec(s);
            }
            case StmtKind::Return: {
                const Expr* value = s.as<Return>().value;
                const bool variable = value != nullptr && value->kind == ExprKind::Variable;
                return variable && reads == Reads::InPlace ? return_variable : general_exec(s);
            }
            case StmtKind::FunctionDef:
            case StmtKind::For:
            case StmtKind::Try:
            case StmtKind::Break:
            case StmtKind::Continue:
            case StmtKind::Global:
            case StmtKind::ExprStmt:
                return general_exec(s);
        }
        return general_exec(s);
    }

    // With warnings, statements keep the routines for their shapes where every null they can
    // meet comes from evaluating a child node, whose own routine explains it: so they read
    // every operand through its routine. Only `name = name + e` computes an operator itself
    // (its sum in place) and takes the plain form instead (assign_routine).
    static ExecRoutine warning_exec_routine(const Stmt& s) {
        return exec_routine(s, Reads::ByRoutine);
    }
};

ExecRoutine statement_routine_with_warnings(const Stmt& node) { return NodeRoutines::warning_exec_routine(node); }

EvalRoutine eval_routine_for(const Expr& node, bool general) {
    return general ? NodeRoutines::general_eval(node) : NodeRoutines::eval_routine(node);
}
TestRoutine test_routine_for(const Expr& node, bool general) {
    return general ? NodeRoutines::general_test : NodeRoutines::test_routine(node);
}
bool tests_as_comparison_pair(const Expr& left, TokenKind op, const Expr& right) {
    return NodeRoutines::is_comparison_pair(left, op, right);
}
ExecRoutine exec_routine_for(const Stmt& node, bool general) {
    return general ? NodeRoutines::general_exec(node) : NodeRoutines::exec_routine(node);
}
FloatRoutine float_routine_for(const FloatNode& node) { return NodeRoutines::tree_routine<double>(node); }
IntegerRoutine integer_routine_for(const IntegerNode& node) { return NodeRoutines::tree_routine<std::int64_t>(node); }

}  // namespace kovrel::exec
