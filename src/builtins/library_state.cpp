/*
 * Creates the state object that canvas_of casts back to.
 */
#include "builtins/library_state.h"

namespace kovrel {

std::unique_ptr<LibraryState> make_standard_library_state() { return std::make_unique<StandardLibraryState>(); }

}  // namespace kovrel
