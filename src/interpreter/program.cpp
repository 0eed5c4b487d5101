// The two ways statements run: a whole script (a first pass that binds the top-level lets and
// functions, then either the function named "main" or the statements top to bottom) and one
// entry of the interactive loop (its statements in order).
#include <new>
#include <stdexcept>

#include "builtins/builtin_id.h"
#include "interpreter/interpreter.h"
#include "interpreter/lower.h"
#include "support/fatal.h"
#include "support/stack_guard.h"

namespace kovrel {

namespace {

// A divisor that can never be the integer 0, so `/` and `%` by it print nothing.
bool is_safe_divisor(const Expr& divisor) {
    switch (divisor.kind) {
        case ExprKind::IntegerLiteral: return divisor.as<IntegerLiteralExpr>().value != 0;
        case ExprKind::FloatLiteral:
        case ExprKind::StringLiteral:
        case ExprKind::BooleanLiteral:
            return true;
        case ExprKind::Unary: {
            const auto& unary = divisor.as<UnaryExpr>();
            return unary.op == TokenKind::Minus && unary.operand->kind == ExprKind::IntegerLiteral &&
                   is_safe_divisor(*unary.operand);
        }
        case ExprKind::Variable:
        case ExprKind::Binary:
        case ExprKind::Call:
        case ExprKind::ArrayLiteral:
        case ExprKind::DictLiteral:
        case ExprKind::Index:
        case ExprKind::Range:
            return false;
    }
    return false;
}

// Built-ins whose call is seen from outside: console, random numbers, window and drawing.
bool builtin_has_effect(BuiltinId id) {
    switch (id) {
        case BuiltinId::Print: case BuiltinId::Input:
        case BuiltinId::Random: case BuiltinId::RandomRange:
        case BuiltinId::Window: case BuiltinId::Present: case BuiltinId::IsOpen: case BuiltinId::Clear:
        case BuiltinId::WindowWidth: case BuiltinId::WindowHeight:
        case BuiltinId::Draw: case BuiltinId::Fill:
        case BuiltinId::None:  // a user function: anything can happen
            return true;
        case BuiltinId::Len: case BuiltinId::Push: case BuiltinId::Pop: case BuiltinId::Reverse:
        case BuiltinId::Contains: case BuiltinId::Split: case BuiltinId::Slice: case BuiltinId::Upper:
        case BuiltinId::Lower: case BuiltinId::Concat: case BuiltinId::Typeof: case BuiltinId::IsNumber:
        case BuiltinId::IsString: case BuiltinId::IsArray: case BuiltinId::IsDict:
        case BuiltinId::Abs: case BuiltinId::Sqrt: case BuiltinId::Pow: case BuiltinId::Floor:
        case BuiltinId::Ceil: case BuiltinId::Round: case BuiltinId::Min: case BuiltinId::Max:
        case BuiltinId::Rect: case BuiltinId::Color: case BuiltinId::Circle: case BuiltinId::Triangle:
            return false;
    }
    return true;
}

bool any_has_effect(const std::vector<ExprPtr>& exprs) {
    for (const ExprPtr& expr : exprs)
        if (may_have_visible_effect(*expr)) return true;
    return false;
}

// The interpreter's lowering, with warning routines when it has a warning log.
LoweringOptions lowering_for(const Interpreter& interp) {
    LoweringOptions options = interp.lowering;
    options.warnings = interp.warnings != nullptr;
    return options;
}

Symbol main_symbol() {
    static const Symbol main = intern("main");
    return main;
}

bool names_main(const exec::Stmt& stmt) {
    if (stmt.kind == StmtKind::Let) return stmt.as<exec::Assign>().name == main_symbol();
    if (stmt.kind == StmtKind::FunctionDef) return stmt.as<exec::FunctionDef>().name == main_symbol();
    return false;
}

void run_script(Interpreter& interp, exec::StmtList program) {
    bool has_main = false;
    for (const exec::Stmt* stmt : program) has_main = has_main || names_main(*stmt);

    // First pass. Without a main every statement runs again below, so a let whose
    // initialiser could be seen (printing, reading, drawing, ...) waits for its own turn
    // instead of happening twice.
    for (const exec::Stmt* stmt : program) {
        if (stmt->kind == StmtKind::Let) {
            if (has_main || !stmt->as<exec::Assign>().value_has_effect) interp.execute(*stmt);
        } else if (stmt->kind == StmtKind::FunctionDef) {
            interp.execute(*stmt);
        }
    }

    const Value main = interp.lookup_variable(main_symbol());
    if (main.is(ValueKind::Function)) {
        const Value discarded = interp.call_function(main, {});
        return;
    }
    for (const exec::Stmt* stmt : program) {
        interp.execute(*stmt);
        if (interp.return_pending()) return;
    }
}

}  // namespace

bool may_have_visible_effect(const Expr& expr) {
    check_stack_depth();
    switch (expr.kind) {
        case ExprKind::IntegerLiteral:
        case ExprKind::FloatLiteral:
        case ExprKind::StringLiteral:
        case ExprKind::BooleanLiteral:
        case ExprKind::Variable:
            return false;
        case ExprKind::Binary: {
            const auto& binary = expr.as<BinaryExpr>();
            if ((binary.op == TokenKind::Slash || binary.op == TokenKind::Percent) && !is_safe_divisor(*binary.right))
                return true;
            return may_have_visible_effect(*binary.left) || may_have_visible_effect(*binary.right);
        }
        case ExprKind::Unary: return may_have_visible_effect(*expr.as<UnaryExpr>().operand);
        case ExprKind::Call: {
            const auto& call = expr.as<CallExpr>();
            return builtin_has_effect(find_builtin(symbol_name(call.callee))) || any_has_effect(call.args);
        }
        case ExprKind::ArrayLiteral: return any_has_effect(expr.as<ArrayLiteralExpr>().elements);
        case ExprKind::DictLiteral:
            for (const DictEntry& entry : expr.as<DictLiteralExpr>().entries)
                if (may_have_visible_effect(*entry.value)) return true;
            return false;
        case ExprKind::Index: {
            const auto& index = expr.as<IndexExpr>();
            return may_have_visible_effect(*index.target) || may_have_visible_effect(*index.index);
        }
        case ExprKind::Range: {
            const auto& range = expr.as<RangeExpr>();
            return may_have_visible_effect(*range.start) || may_have_visible_effect(*range.end);
        }
    }
    return true;
}

void run_program(StmtList&& program, std::vector<std::string> script_arguments) {
    Interpreter interp;
    interp.script_arguments = std::move(script_arguments);
    run_program(interp, std::move(program));
}

void run_entry(Interpreter& interp, StmtList&& statements) {
    try {
        const LoweredBlock entry = lower_block(std::move(statements), lowering_for(interp));
        for (const exec::Stmt* statement : entry.statements) interp.execute(*statement);
    } catch (const std::length_error&) {
        throw FatalError("out of memory");
    }
}

void run_program(Interpreter& interp, StmtList&& program) {
    try {
        const LoweredBlock script = lower_block(std::move(program), lowering_for(interp));
        run_script(interp, script.statements);
    } catch (const std::length_error&) {
        // A container asked for more than it can ever hold: the same as running out.
        throw FatalError("out of memory");
    }
}

}  // namespace kovrel
