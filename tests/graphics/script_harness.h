#pragma once
// Runs Kovrel source against an interpreter the test keeps, so the test can look at the
// interpreter's canvas afterwards.
#include <gtest/gtest.h>

#include <string_view>

#include "interpreter/interpreter.h"
#include "interpreter/value_display.h"
#include "lexer/lexer.h"
#include "parser/parser.h"

namespace kovrel::testing {

inline void run_script(Interpreter& interp, std::string_view source) {
    run_entry(interp, parse_program(tokenize(source)));
}

// The value of one expression written in Kovrel.
inline Value eval_script(Interpreter& interp, std::string_view expression) {
    const LoweredBlock program = interp.lower(parse_program(tokenize(expression)));
    if (program.statements.size() != 1 || program.statements[0]->kind != StmtKind::ExprStmt) {
        ADD_FAILURE() << "not one expression: " << expression;
        return Value();
    }
    return interp.evaluate(*program.statements[0]->as<exec::ExprStmt>().expr);
}

}  // namespace kovrel::testing
