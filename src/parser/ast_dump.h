#pragma once
// A readable text form of the syntax tree, for tests and debugging.
//
//   Let x (Binary + (Int 1) (Var y))
//   If (Var a) { Expr (Call print (Str "yes")) } else {}
//
// dump_program writes one line per top-level statement; nested blocks stay on that line
// as "{ stmt; stmt }".
#include <string>

#include "parser/ast.h"

namespace kovrel {

std::string dump_program(const StmtList& program);
std::string dump_stmt(const Stmt& stmt);
std::string dump_expr(const Expr& expr);

}  // namespace kovrel
