#pragma once
// The interactive loop: reads entries from the console and runs each against one
// interpreter that lives as long as the loop, so bindings persist between entries.
namespace kovrel {

// Returns when the user types "exit" or "quit" (after "Goodbye!") or standard input ends.
// With `warn`, warnings go to standard error, placed at "<stdin>" and the line counted over
// the entries run so far (support/warnings.h).
void run_repl(bool warn = false);

}  // namespace kovrel
