// The two ways statements run: a whole script (a first pass that binds the top-level lets and
// functions, then either the function named "main" or the statements top to bottom) and one
// entry of the interactive loop (its statements in order).
#include <new>
#include <stdexcept>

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

bool any_has_effect(const std::vector<ExprPtr>& exprs, const Library& library) {
    for (const ExprPtr& expr : exprs)
        if (may_have_visible_effect(*expr, library)) return true;
    return false;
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

bool may_have_visible_effect(const Expr& expr, const Library& library) {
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
            return may_have_visible_effect(*binary.left, library) || may_have_visible_effect(*binary.right, library);
        }
        case ExprKind::Unary: return may_have_visible_effect(*expr.as<UnaryExpr>().operand, library);
        case ExprKind::Call: {
            const auto& call = expr.as<CallExpr>();
            // A user function or an extension (the name is no built-in) can do anything.
            const LibraryFunction* builtin = library.find_builtin(symbol_name(call.callee));
            return builtin == nullptr || builtin->visible_effect || any_has_effect(call.args, library);
        }
        case ExprKind::ArrayLiteral: return any_has_effect(expr.as<ArrayLiteralExpr>().elements, library);
        case ExprKind::DictLiteral:
            for (const DictEntry& entry : expr.as<DictLiteralExpr>().entries)
                if (may_have_visible_effect(*entry.value, library)) return true;
            return false;
        case ExprKind::Index: {
            const auto& index = expr.as<IndexExpr>();
            return may_have_visible_effect(*index.target, library) || may_have_visible_effect(*index.index, library);
        }
        case ExprKind::Range: {
            const auto& range = expr.as<RangeExpr>();
            return may_have_visible_effect(*range.start, library) || may_have_visible_effect(*range.end, library);
        }
    }
    return true;
}

LoweredBlock Interpreter::lower(StmtList&& parsed) {
    LoweringOptions options = lowering;
    options.warnings = warnings != nullptr;
    LoweredBlock lowered = lower_block(std::move(parsed), library(), options);
    env.cover_interned_symbols();
    return lowered;
}

void run_program(const Library& library, StmtList&& program, std::vector<std::string> script_arguments) {
    Interpreter interp(library);
    interp.script_arguments = std::move(script_arguments);
    run_program(interp, std::move(program));
}

void run_entry(Interpreter& interp, StmtList&& statements) {
    try {
        const LoweredBlock entry = interp.lower(std::move(statements));
        for (const exec::Stmt* statement : entry.statements) interp.execute(*statement);
    } catch (const std::length_error&) {
        throw FatalError("out of memory");
    }
}

void run_program(Interpreter& interp, StmtList&& program) {
    try {
        const LoweredBlock script = interp.lower(std::move(program));
        run_script(interp, script.statements);
    } catch (const std::length_error&) {
        // A container asked for more than it can ever hold: the same as running out.
        throw FatalError("out of memory");
    }
}

}  // namespace kovrel
