#pragma once
// Lowering: a parsed body into an execution tree (exec_tree.h), once, before it runs.
#include "interpreter/exec_tree.h"
#include "interpreter/library.h"
#include "parser/ast.h"

namespace kovrel {

struct LoweringOptions {
    // Every node runs the general routine of its kind instead of one chosen for its shape:
    // the same results by another path, so running a suite both ways checks every
    // specialised routine against the general rule. Set by KOVREL_GENERAL_ROUTINES=1.
    bool general_routines = false;
    // Every node that can yield a silent null runs a routine that says why on the
    // interpreter's warning log (warning_routines.h).
    bool warnings = false;
    // Whether nodes run routines chosen for their shapes: neither option above is set.
    [[nodiscard]] bool routines_by_shape() const { return !general_routines && !warnings; }

    // The options the environment asks for, read once per process.
    [[nodiscard]] static LoweringOptions from_environment();
};

// Lowers a script or an interactive entry, releasing each parsed statement once lowered (so
// the two trees are not both whole at once). Function definitions inside get bodies of
// their own. Call names resolve against `library`, whose rows the nodes then point at.
// Throws FatalError when the host stack runs out, std::bad_alloc when memory is refused.
[[nodiscard]] LoweredBlock lower_block(StmtList&& parsed, const Library& library, const LoweringOptions& options);

}  // namespace kovrel
