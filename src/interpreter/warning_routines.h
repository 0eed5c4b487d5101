#pragma once
// The routines lowering gives nodes when warnings are on (`--warn`): each runs the general
// rule of its kind, then says on the warning log why the result is null or surprising. The
// routines of a run without warnings do not change, so they pay nothing for this.
#include "interpreter/exec_tree.h"

namespace kovrel::exec {

[[nodiscard]] EvalRoutine warning_eval_routine_for(const Expr& node);
[[nodiscard]] TestRoutine warning_test_routine_for(const Expr& node);
[[nodiscard]] ExecRoutine warning_exec_routine_for(const Stmt& node);

}  // namespace kovrel::exec
