#pragma once
// The rule of `while`, written once: the general routine (Interpreter::execute_while) and the
// routines whose condition's shape is known when lowering (node_routines.cpp) instantiate it.
#include "interpreter/exec_tree.h"
#include "interpreter/interpreter.h"

namespace kovrel {

// Runs `body` while `holds()` is true, ticking before each test; a break or return ends the
// loop, a continue only the iteration.
template <class Holds>
[[gnu::always_inline]] inline void run_while(Interpreter& in, exec::StmtList body, Holds&& holds) {
    for (;;) {
        in.tick();
        if (!holds()) break;
        in.run_block(body);
        if (in.loop_iteration_ends_loop()) break;
    }
    in.end_loop();
}

}  // namespace kovrel
