#pragma once
// Entry points of a library opened at run time (dlopen), typed as the headers declare them.
#include <dlfcn.h>

namespace kovrel {

// Stores `name` from `handle` in `slot` as the function type of the slot; false when the
// library has no such symbol (dlerror() then tells why).
template <class Fn>
bool load_symbol(void* handle, const char* name, Fn& slot) noexcept {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) return false;
    slot = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace kovrel
