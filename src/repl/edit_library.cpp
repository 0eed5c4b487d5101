/*
 * The first request opens libedit and binds each function into one static table; its address, or
 * null after any failure, answers every later request.
 */
#include "repl/edit_library.h"

#include <dlfcn.h>

#include "support/library_symbol.h"

namespace kovrel {

namespace {

// Debian 12's libedit2; the interface used here has been stable across its versions.
constexpr const char* edit_soname = "libedit.so.2";

const EditLibrary* load() {
    void* handle = dlopen(edit_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static EditLibrary t;
    const auto bind = [handle](const char* name, auto& slot) { return load_symbol(handle, name, slot); };
    // Binding stops at the first name that fails, and a partly filled table never leaves this
    // function.
    const bool bound = bind("el_init", t.init) && bind("el_end", t.end) && bind("el_set", t.set) &&
                       bind("el_wset", t.wset) && bind("el_get", t.get) && bind("el_gets", t.gets) &&
                       bind("el_wline", t.wline) && bind("el_cursor", t.cursor) &&
                       bind("el_deletestr", t.deletestr) && bind("history_init", t.history_init) &&
                       bind("history_end", t.history_end) && bind("history", t.history);
    if (!bound) {
        // Slots already bound may dangle from here on, so t must stay unreachable.
        dlclose(handle);
        return nullptr;
    }
    return &t;  // the handle stays open until exit
}

}  // namespace

const EditLibrary* load_edit_library() {
    // Initialised once, even with concurrent first callers; a null result is kept too, so a failed
    // load is not retried.
    static const EditLibrary* table = load();
    return table;
}

}  // namespace kovrel
