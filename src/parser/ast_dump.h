#pragma once
// A readable text form of the syntax tree, for tests and debugging.
//
//   Let x (Binary + (Int 1) (Var y))
//   If (Var a) { Expr (Call print (Str "yes")) } else {}
//
// dump_program writes one line per top-level statement; nested blocks stay on that line
// as "{ stmt; stmt }".
//
// With positions: "@1:1 Let x (@1:9 Binary + (@1:9 Int 1) (@1:13 Var y))".
#include <string>

#include "parser/ast.h"

namespace kovrel {

// With positions, each node is preceded by "@line:column ".
std::string dump_program(const StmtList& program, bool with_positions = false);
std::string dump_stmt(const Stmt& stmt);
std::string dump_expr(const Expr& expr);

}  // namespace kovrel
