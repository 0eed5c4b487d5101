#pragma once
// Calls: a library function, the user function bound to a name, or Null.
#include "interpreter/exec_tree.h"
#include "interpreter/library.h"

namespace kovrel {

// Runs a call node: its built-in when it has one, else the user function bound to the
// callee (arguments all evaluated first), else its extension when the name is bound to
// nothing, else Null with no argument evaluated.
[[nodiscard]] Value call_named(Interpreter& interp, const exec::Call& call);

// Runs a library function on a call's argument expressions; with fewer than its minimum,
// Null with nothing evaluated.
[[nodiscard]] inline Value call_library(Interpreter& interp, const LibraryFunction& function,
                                        const exec::ExprList& args) {
    if (args.size() < function.min_args) return Value();
    return function.function(interp, args);
}

// The result of a call whose callee's binding is no Function (the call has no built-in):
// its extension's result when the name is bound to nothing, else Null with no argument
// evaluated.
[[nodiscard, gnu::cold, gnu::noinline]] Value call_unbound(Interpreter& interp, const exec::Call& call);

}  // namespace kovrel
