#pragma once
// Runs Kovrel source against an interpreter the test keeps, so the test can look at the
// interpreter's canvas afterwards.
#include <gtest/gtest.h>

#include <string_view>

#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"

namespace kovrel::testing {

inline void run_script(Interpreter& interp, std::string_view source) {
    const StmtList program = parse_program(tokenize(source));
    for (const StmtPtr& stmt : program) interp.execute(*stmt);
}

// The value of one expression written in Kovrel.
inline Value eval_script(Interpreter& interp, std::string_view expression) {
    const StmtList program = parse_program(tokenize(expression));
    if (program.size() != 1 || program[0]->kind != StmtKind::ExprStmt) {
        ADD_FAILURE() << "not one expression: " << expression;
        return Value();
    }
    return interp.evaluate(*static_cast<const ExprStmt&>(*program[0]).expr);
}

}  // namespace kovrel::testing
