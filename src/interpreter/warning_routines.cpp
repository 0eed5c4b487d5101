// Warning routines: the general rule of each kind, then a look at what it gave. Only the
// kinds that can yield a silent null or a surprise have one; the rest keep their general
// routine, and a warning is only ever written, never changes a result.
#include "interpreter/warning_routines.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/call.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/indexing.h"
#include "interpreter/interpreter.h"
#include "interpreter/node_routines.h"
#include "support/edit_distance.h"
#include "support/warnings.h"

namespace kovrel::exec {

namespace {

using I = Interpreter;

std::string_view kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer: return "Integer";
        case ValueKind::Float: return "Float";
        case ValueKind::String: return "String";
        case ValueKind::Boolean: return "Boolean";
        case ValueKind::Array: return "Array";
        case ValueKind::Dict: return "Dict";
        case ValueKind::Function: return "Function";
        case ValueKind::Rect: return "Rect";
        case ValueKind::Color: return "Color";
        case ValueKind::Circle: return "Circle";
        case ValueKind::Triangle: return "Triangle";
        case ValueKind::Null: return "null";
        case ValueKind::Error: return "Error";
    }
    return "value";
}

std::string_view article(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Array:
        case ValueKind::Error:
            return "an ";
        case ValueKind::Null:
            return "";
        case ValueKind::Float:
        case ValueKind::String:
        case ValueKind::Boolean:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
            return "a ";
    }
    return "a ";
}

// Joins the pieces of a message (one allocation, and no temporaries for the compiler to
// warn about).
std::string text(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) out += piece;
    return out;
}

std::string a_kind(ValueKind kind) { return text({article(kind), kind_name(kind)}); }

bool is_number(ValueKind kind) { return kind == ValueKind::Integer || kind == ValueKind::Float; }

// A text from the script, shortened for a one-line message.
std::string quoted(std::string_view text) {
    constexpr std::size_t most = 40;
    std::string out = "\"";
    out += text.size() <= most ? text : text.substr(0, most);
    if (text.size() > most) out += "...";
    out += '"';
    return out;
}

void warn(I& in, const auto& node, WarningCause cause, const std::string& text) {
    in.warnings->warn(source_position(node), cause, text);
}

// The closest name among the built-ins, the extensions and the names bound now, if any is
// close enough to be a likely slip.
std::string suggestion(I& in, std::string_view name, bool functions_only) {
    const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
    std::string best;
    std::size_t best_distance = limit + 1;
    auto consider = [&](std::string_view candidate) {
        if (candidate == name) return;
        const std::size_t d = edit_distance(name, candidate, limit);
        if (d < best_distance) {
            best_distance = d;
            best = candidate;
        }
    };
    for (const LibraryFunction& row : in.library().builtins) consider(row.name);
    for (const LibraryFunction& row : in.library().extensions) consider(row.name);
    // Names the variable table does not cover are bound to nothing.
    const std::size_t symbols = in.env.covered_symbols();
    for (Symbol s = 0; s < symbols; ++s) {
        if (!in.env.is_bound(s)) continue;
        if (functions_only && !in.env.get(s).is(ValueKind::Function)) continue;
        consider(symbol_name(s));
    }
    return best;
}

// What each built-in and extension needs for a result other than null, for the warning that
// names a call whose arguments it could not use. Those whose null says nothing about their
// arguments (print, window, draw, ...) are not listed.
std::string_view expected_arguments(std::string_view name) {
    struct Entry {
        std::string_view name;
        std::string_view expects;
    };
    static constexpr Entry entries[] = {
        {"len", "a String, an Array or a Dict"},
        {"push", "an Array and a value"},
        {"pop", "a non-empty Array"},
        {"reverse", "an Array"},
        {"slice", "a String and two numbers"},
        {"upper", "a String"},
        {"lower", "a String"},
        {"abs", "an Integer or a Float"},
        {"sqrt", "a number"},
        {"pow", "two numbers"},
        {"floor", "a number"},
        {"ceil", "a number"},
        {"round", "a number"},
        {"min", "at least one number"},
        {"max", "at least one number"},
        {"random_range", "two numbers, the first not above the second"},
        {"rect", "four numbers: x, y, width, height"},
        {"color", "three numbers: red, green, blue"},
        {"circle", "three numbers: x, y, radius"},
        {"triangle", "six numbers: three corners"},
        {"set", "an Array with an index in range, or a Dict with a String key, then a value"},
        {"keys", "a Dict"},
        {"values", "a Dict"},
        {"has", "a Dict and a String key"},
        {"remove", "a Dict and a key, or an Array and an index in range"},
        {"sort", "an Array of all Integers, all Floats or all Strings"},
        {"join", "an Array and a String separator"},
        {"int", "a whole number as a String, a Float or an Integer"},
        {"float", "a number or a number as a String"},
        {"format", "a String template and an argument for each {}"},
        {"ord", "a non-empty String"},
        {"chr", "an Integer that is a Unicode scalar value"},
    };
    for (const Entry& entry : entries)
        if (entry.name == name) return entry.expects;
    return {};
}

// The kind an expression gives, when it can be told without running anything.
std::optional<ValueKind> known_kind(I& in, const Expr& e) {
    switch (e.kind) {
        case ExprKind::IntegerLiteral: return ValueKind::Integer;
        case ExprKind::FloatLiteral: return ValueKind::Float;
        case ExprKind::StringLiteral: return ValueKind::String;
        case ExprKind::BooleanLiteral: return ValueKind::Boolean;
        case ExprKind::Variable: return in.env.get(e.as<Variable>().name).kind();
        case ExprKind::Binary:
        case ExprKind::Unary:
        case ExprKind::Call:
        case ExprKind::ArrayLiteral:
        case ExprKind::DictLiteral:
        case ExprKind::Index:
        case ExprKind::Range:
            return std::nullopt;
    }
    return std::nullopt;
}

// The kinds of the arguments as far as they can be told without running anything: literals
// and variables; anything else is "...".
std::string argument_kinds(I& in, ExprList args) {
    std::string out;
    for (const Expr* arg : args) {
        if (!out.empty()) out += ", ";
        const std::optional<ValueKind> kind = known_kind(in, *arg);
        out += kind ? kind_name(*kind) : "...";
    }
    return out;
}

std::string_view arguments_word(std::size_t count) { return count == 1 ? "argument" : "arguments"; }

// ---- expressions

Value variable(I& in, const Expr& e) {
    const Symbol name = e.as<Variable>().name;
    const Value& value = in.env.get(name);
    if (value.is_null() && !in.env.is_bound(name)) {
        const std::string& text = symbol_name(name);
        if (text == "null" || text == "nil" || text == "None") {
            warn(in, e, WarningCause::UnboundName,
                 "`" + text + "` is not a literal: it is a name bound to nothing and reads as null; "
                 "to test for null write `typeof(v) == \"null\"`");
        } else {
            const std::string near = suggestion(in, text, false);
            warn(in, e, WarningCause::UnboundName,
                 "`" + text + "` is bound to nothing here and reads as null; " +
                     (near.empty() ? "assign it before reading it" : "did you mean `" + near + "`?"));
        }
    }
    return value;
}

// What to write instead of an operator on kinds it does not join.
std::string operands_fix(TokenKind op, ValueKind l, ValueKind r) {
    if (is_number(l) && is_number(r) && l != r)
        return "numbers mix only with their own kind: write `2.0` for a Float, or convert with `float(n)` or `floor(x)`";
    if ((l == ValueKind::String) != (r == ValueKind::String) && op == TokenKind::Plus)
        return "join texts with `concat(a, b)`, or convert with `str(x)`";
    if (l == ValueKind::Null || r == ValueKind::Null) return "an operand is null: look where it was set";
    if (l != r) return "operators apply only between values of one kind";
    return text({"`", operator_text(op), "` does not apply to ", kind_name(l), " values"});
}

// Why `left op right` gave what it gave, when that is a surprise.
void explain_binary(I& in, const Binary& b, const Value& left, const Value& right, const Value& result) {
    const ValueKind l = left.kind();
    const ValueKind r = right.kind();
    if ((b.op == TokenKind::Slash || b.op == TokenKind::Percent) && l == ValueKind::Integer &&
        r == ValueKind::Integer && right.as_integer() == 0) {
        warn(in, b, WarningCause::DivisionByZero,
             "integer `" + std::string(operator_text(b.op)) + "` by zero gives 0; test the divisor first");
        return;
    }
    if (!result.is_null()) return;
    const std::string shown = text({kind_name(l), " ", operator_text(b.op), " ", kind_name(r)});
    if (b.op == TokenKind::KwAnd || b.op == TokenKind::KwOr) {
        warn(in, b, WarningCause::LogicalNonBoolean,
             "`" + shown + "` gives null: `" + std::string(operator_text(b.op)) +
                 "` takes two Booleans; compare first, e.g. `n != 0`");
        return;
    }
    if (is_comparison_operator(b.op) && (l == ValueKind::Null || r == ValueKind::Null)) {
        warn(in, b, WarningCause::NullComparison,
             "`" + shown + "` gives null, never true or false: a comparison with null is null; "
             "to test for null write `typeof(v) == \"null\"`");
        return;
    }
    const std::string fix = operands_fix(b.op, l, r);
    warn(in, b, WarningCause::OperandKinds, text({"`", shown, "` gives null; ", fix}));
}

bool by_zero(TokenKind op, const Value& right) {
    return (op == TokenKind::Slash || op == TokenKind::Percent) && right.is(ValueKind::Integer) &&
           right.as_integer() == 0;
}

// The warning of a variable read as an operand in place, as `variable` above gives it.
void explain_operand(I& in, const Expr& operand, const Value& value) {
    if (operand.kind == ExprKind::Variable && value.is_null()) (void)variable(in, operand);
}

// Where a binary operator's operands lie, as in the routines of a run without warnings: a
// variable or number literal on the right is read where it lies, and so is a variable on the
// left when the right is one of those (nothing can rebind it in between). Only a null result
// or a division by zero takes the slow path that explains it.
enum class Side { Variable, Integer, Float, Any };

template <Side S>
decltype(auto) read_operand(I& in, const Expr& e) {
    if constexpr (S == Side::Variable) return in.env.get(e.as<Variable>().name);
    else if constexpr (S == Side::Integer) return Value::integer(e.as<IntegerLiteral>().value);
    else if constexpr (S == Side::Float) return Value::floating(e.as<FloatLiteral>().value);
    else return in.evaluate(e);
}

template <Side L, Side R>
Value binary(I& in, const Expr& e) {
    const auto& b = e.as<Binary>();
    // A variable on the left is read in place only when nothing on the right can run.
    constexpr Side left_side = (R == Side::Any && L == Side::Variable) ? Side::Any : L;
    const Value& left = [&]() -> decltype(auto) {
        if constexpr (left_side == Side::Variable) return read_operand<Side::Variable>(in, *b.left);
        else return Value(read_operand<left_side>(in, *b.left));
    }();
    Value right_value;
    const Value* right_place = &right_value;
    if constexpr (R == Side::Variable) right_place = &in.env.get(b.right->as<Variable>().name);
    else right_value = read_operand<R>(in, *b.right);
    const Value& right = *right_place;
    Value result = apply_binary_fast(left, b.op, right);
    if (result.is_null() || by_zero(b.op, right)) [[unlikely]] {
        if constexpr (left_side == Side::Variable) explain_operand(in, *b.left, left);
        if constexpr (R == Side::Variable) explain_operand(in, *b.right, right);
        explain_binary(in, b, left, right, result);
    }
    return result;
}

Side side_of(const Expr& e) {
    switch (e.kind) {
        case ExprKind::Variable: return Side::Variable;
        case ExprKind::IntegerLiteral: return Side::Integer;
        case ExprKind::FloatLiteral: return Side::Float;
        default: return Side::Any;
    }
}

template <Side L>
EvalRoutine binary_for_right(Side right) {
    switch (right) {
        case Side::Variable: return binary<L, Side::Variable>;
        case Side::Integer: return binary<L, Side::Integer>;
        case Side::Float: return binary<L, Side::Float>;
        case Side::Any: return binary<L, Side::Any>;
    }
    return binary<L, Side::Any>;
}

EvalRoutine binary_routine(const Binary& b) {
    const Side right = side_of(*b.right);
    // Literal left operands are evaluated as any expression: they are rare there.
    if (b.left->kind == ExprKind::Variable) return binary_for_right<Side::Variable>(right);
    return binary_for_right<Side::Any>(right);
}

Value unary(I& in, const Expr& e) {
    const auto& u = e.as<Unary>();
    const Value operand = in.evaluate(*u.operand);
    Value result = apply_unary(u.op, operand);
    if (result.is_null())
        warn(in, u, WarningCause::OperandKinds,
             "`-" + std::string(kind_name(operand.kind())) + "` gives null; `-` applies to Integers and Floats");
    return result;
}

// Why `target[key]` gave null.
[[gnu::cold, gnu::noinline]] void explain_index(I& in, const Index& x, const Value& target, const Value& key) {
    if (target.is(ValueKind::Array) && key.is(ValueKind::Integer)) {
        const std::int64_t i = key.as_integer();
        const std::size_t size = target.as_array().size();
        if (i < 0 || static_cast<std::uint64_t>(i) >= size) {
            const std::string range = size == 0 ? "the Array is empty" : "the Array has " + std::to_string(size) + " element" + (size == 1 ? "" : "s") + ", 0 to " + std::to_string(size - 1);
            warn(in, x, WarningCause::IndexOutOfRange,
                 "index " + std::to_string(i) + " is out of range (" + range + ") and reads as null; " +
                     (i < 0 ? "there are no negative indexes: write `a[len(a) - 1]` for the last element"
                            : "check it first with `i < len(a)`"));
        }
    } else if (target.is(ValueKind::Dict) && key.is(ValueKind::String)) {
        warn(in, x, WarningCause::MissingKey,
             "the Dict has no key " + quoted(key.as_string()) + " and reads as null; check with `has(d, " +
                 quoted(key.as_string()) + ")` first");
    } else if (target.is(ValueKind::Array)) {
        warn(in, x, WarningCause::OperandKinds,
             "an Array indexed by " + a_kind(key.kind()) + " gives null; index it by an Integer (`floor(x)` makes one)");
    } else if (target.is(ValueKind::Dict)) {
        warn(in, x, WarningCause::OperandKinds,
             "a Dict indexed by " + a_kind(key.kind()) + " gives null; its keys are Strings (`str(k)` makes one)");
    } else if (target.is(ValueKind::String)) {
        warn(in, x, WarningCause::OperandKinds,
             "indexing a String gives null; take a character with `slice(s, i, i + 1)`");
    } else {
        warn(in, x, WarningCause::OperandKinds,
             "indexing " + a_kind(target.kind()) + " gives null; only Arrays and Dicts can be indexed");
    }
}


Value index(I& in, const Expr& e) {
    const auto& x = e.as<Index>();
    const Value target = in.evaluate(*x.target);
    const Value key = in.evaluate(*x.index);
    Value result = index_value(target, key);
    if (result.is_null()) explain_index(in, x, target, key);
    return result;
}

// `a[i]`, `a[0]`, `d.name`: nothing runs between reading the container and the key, so both
// are read where they lie.
Value variable_index(I& in, const Expr& e) {
    const auto& x = e.as<Index>();
    const Value& target = in.env.get(x.target->as<Variable>().name);
    Value key_value;
    const Value* key = &key_value;
    switch (x.index->kind) {
        case ExprKind::Variable: key = &in.env.get(x.index->as<Variable>().name); break;
        case ExprKind::IntegerLiteral: key_value = Value::integer(x.index->as<IntegerLiteral>().value); break;
        default: key = &x.index->as<StringLiteral>().value; break;
    }
    Value result = index_value(target, *key);
    if (result.is_null()) [[unlikely]] {
        explain_operand(in, *x.target, target);
        explain_operand(in, *x.index, *key);
        explain_index(in, x, target, *key);
    }
    return result;
}

EvalRoutine index_routine(const Index& x) {
    if (x.target->kind != ExprKind::Variable) return index;
    const ExprKind k = x.index->kind;
    if (k == ExprKind::Variable || k == ExprKind::IntegerLiteral || k == ExprKind::StringLiteral) return variable_index;
    return index;
}

// A call that got fewer arguments than `name` needs: nothing was evaluated.
void too_few(I& in, const Call& call, std::string_view name, std::size_t needed) {
    warn(in, call, WarningCause::TooFewArguments,
         text({"`", name, "` takes ", std::to_string(needed), " ", arguments_word(needed), " but got ",
               std::to_string(call.args.size()), ", so the call gives null without evaluating them; pass all of them"}));
}

void check_result(I& in, const Call& call, std::string_view name, const Value& result) {
    if (!result.is_null()) return;
    const std::string_view expects = expected_arguments(name);
    if (expects.empty()) return;
    warn(in, call, WarningCause::ArgumentKind,
         text({"`", name, "(", argument_kinds(in, call.args), ")` gives null; `", name, "` takes ", expects}));
}

// A call of a library function: its arguments counted before, its result looked at after.
Value library_call(I& in, const Call& c, std::string_view name) {
    const std::size_t needed = c.library->min_args;
    if (c.args.size() < needed) too_few(in, c, name, needed);
    Value result = call_named(in, c);
    if (c.args.size() >= needed) check_result(in, c, name, result);
    return result;
}

// Every call but that of a bound user function.
[[gnu::noinline]] Value explained_call(I& in, const Call& c) {
    const std::string& name = symbol_name(c.callee);
    if (c.names_builtin) return library_call(in, c, name);
    if (in.env.is_bound(c.callee)) {
        warn(in, c, WarningCause::UnboundCall,
             text({"`", name, "` holds ", a_kind(in.env.get(c.callee).kind()),
                   ", not a function, so the call gives null without evaluating its arguments; call a function"}));
        return call_named(in, c);
    }
    if (c.library == nullptr) {
        const std::string near = suggestion(in, name, true);
        const std::string fix = near.empty() ? text({"define it with `def ", name, "(...) { ... }` before the call"})
                                             : text({"did you mean `", near, "`?"});
        warn(in, c, WarningCause::UnboundCall,
             text({"`", name, "` is no built-in and no function here, so the call gives null without evaluating its "
                   "arguments; ", fix}));
        return call_named(in, c);
    }
    return library_call(in, c, name);  // an extension
}

Value call(I& in, const Expr& e) {
    const auto& c = e.as<Call>();
    // Reading the binding first runs nothing: a user function is called through the routine
    // a run without warnings would use, which reads it again.
    if (!c.names_builtin && in.env.get(c.callee).is(ValueKind::Function)) [[likely]]
        return eval_routine_for(c, false)(in, c);
    return explained_call(in, c);
}

bool test(I& in, const Expr& e) {
    const Value condition = in.evaluate(e);
    return condition.is(ValueKind::Boolean) ? condition.as_boolean() : is_truthy(condition);
}

// ---- statements

TokenKind operator_of_compound(TokenKind compound) {
    if (compound == TokenKind::PlusEq) return TokenKind::Plus;
    if (compound == TokenKind::MinusEq) return TokenKind::Minus;
    if (compound == TokenKind::StarEq) return TokenKind::Star;
    return TokenKind::Slash;
}

// `name += e` and friends: only the variable's kind is noted before (a copy of its value
// would make an in-place append copy the text), and a variable left null is explained.
void compound_assign(I& in, const Stmt& s) {
    const auto& a = s.as<CompoundAssign>();
    const ValueKind before = in.env.get(a.name).kind();
    exec_routine_for(s, false)(in, s);
    if (!in.env.get(a.name).is_null()) [[likely]] return;
    const std::string& name = symbol_name(a.name);
    const std::optional<ValueKind> right = known_kind(in, *a.value);
    const TokenKind op = operator_of_compound(a.op);
    std::string fix;
    if (before == ValueKind::Null) fix = text({"`", name, "` was null before: bound to nothing, or null from earlier"});
    else if (right) fix = operands_fix(op, before, *right);
    else fix = text({"`", operator_text(op), "` does not join ", a_kind(before), " with the value on the right"});
    const std::string kinds = right ? text({" (", kind_name(before), " ", operator_text(a.op), " ", kind_name(*right), ")"}) : "";
    warn(in, a, WarningCause::OperandKinds,
         text({"`", name, " ", operator_text(a.op), " ...`", kinds, " leaves `", name, "` null; ", fix}));
}

void try_statement(I& in, const Stmt& s) {
    warn(in, s, WarningCause::TryCannotFail,
         "this `try` never catches anything: no operation makes an error, so its handler never runs; "
         "test results with `if` instead");
    exec_routine_for(s, true)(in, s);
}

}  // namespace

EvalRoutine warning_eval_routine_for(const Expr& node) {
    switch (node.kind) {
        case ExprKind::Variable: return variable;
        case ExprKind::Binary: return binary_routine(node.as<Binary>());
        case ExprKind::Unary: return node.as<Unary>().op == TokenKind::Minus ? unary : eval_routine_for(node, true);
        case ExprKind::Index: return index_routine(node.as<Index>());
        case ExprKind::Call: return call;
        case ExprKind::IntegerLiteral:
        case ExprKind::FloatLiteral:
        case ExprKind::StringLiteral:
        case ExprKind::BooleanLiteral:
        case ExprKind::ArrayLiteral:
        case ExprKind::DictLiteral:
        case ExprKind::Range:
            return eval_routine_for(node, true);
    }
    return eval_routine_for(node, true);
}

TestRoutine warning_test_routine_for(const Expr&) { return test; }

ExecRoutine warning_exec_routine_for(const Stmt& node) {
    if (node.kind == StmtKind::Try) return try_statement;
    if (node.kind == StmtKind::CompoundAssign) return compound_assign;
    return statement_routine_with_warnings(node);
}

}  // namespace kovrel::exec
