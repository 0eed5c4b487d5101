#pragma once
// Standard descriptors that were closed when the process started (`>&-`, `<&-`).
//
// Left free, the next descriptor opened would take the number: SDL's device socket, say,
// would become standard output, `print` would write into it and succeed, and `input` would
// wait on it forever. Each closed one is therefore held by /dev/null opened the wrong way
// round (standard input write-only, standard output and error read-only), so that reading or
// writing it still fails with "Bad file descriptor", exactly as on a closed descriptor.
namespace kovrel {

// Call first thing in main, before anything can open a descriptor.
void hold_closed_standard_descriptors() noexcept;

}  // namespace kovrel
