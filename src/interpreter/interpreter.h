#pragma once
// The Interpreter: one per script run or interactive loop. It owns the name bindings, the
// control state that carries return/break/continue between statements, and the graphics
// state. Control flow is plain state checked after every statement, never C++ exceptions;
// the only exceptions that cross it are the fatal resource errors of support/fatal.h.
#include <optional>
#include <vector>

#include "interpreter/canvas.h"
#include "interpreter/environment.h"
#include "interpreter/value.h"
#include "parser/ast.h"

namespace kovrel {

class Interpreter {
public:
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    [[nodiscard]] Value evaluate(const Expr& expr);
    void execute(const Stmt& stmt);
    void run_block(const StmtList& block);
    // Calls a Function value with evaluated arguments (surplus ones ignored, missing ones unbound).
    [[nodiscard]] Value call_function(const Value& function, std::vector<Value> args);

    [[nodiscard]] Value lookup_variable(Symbol name) const { return env.lookup(name); }
    void set_variable(Symbol name, Value value) { env.set(name, std::move(value)); }
    void declare_global(Symbol name) { env.declare_global(name); }

    // Control state.
    std::optional<Value> return_slot;
    bool break_flag = false;
    bool continue_flag = false;

    Environment env;
    Canvas canvas;
};

// Binary operators on values (also compound assignment). Pure apart from the
// division-by-zero line on standard error.
[[nodiscard]] Value apply_binary(const Value& left, TokenKind op, const Value& right);

// Runs a whole script: first pass binding top-level lets and functions, then `main` if it is
// a function, else the statements top to bottom.
void run_program(const StmtList& program);

}  // namespace kovrel
