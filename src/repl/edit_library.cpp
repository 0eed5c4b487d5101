#include "repl/edit_library.h"

#include <dlfcn.h>

namespace kovrel {

namespace {

// Debian 12's libedit2; the interface used here has been stable across its versions.
constexpr const char* edit_soname = "libedit.so.2";

template <class Fn>
bool bind(void* handle, const char* name, Fn& slot) {
    void* symbol = dlsym(handle, name);
    slot = reinterpret_cast<Fn>(symbol);
    return symbol != nullptr;
}

const EditLibrary* load() {
    void* handle = dlopen(edit_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static EditLibrary table;
    EditLibrary& t = table;
    bool bound = bind(handle, "el_init", t.init) && bind(handle, "el_end", t.end) && bind(handle, "el_set", t.set) &&
                 bind(handle, "el_wset", t.wset) && bind(handle, "el_get", t.get) &&
                 bind(handle, "el_gets", t.gets) && bind(handle, "el_wline", t.wline) &&
                 bind(handle, "el_cursor", t.cursor) && bind(handle, "el_deletestr", t.deletestr) &&
                 bind(handle, "history_init", t.history_init) && bind(handle, "history_end", t.history_end) &&
                 bind(handle, "history", t.history);
    if (!bound) {
        dlclose(handle);
        return nullptr;
    }
    return &table;  // the handle stays open until exit
}

}  // namespace

const EditLibrary* load_edit_library() {
    static const EditLibrary* table = load();
    return table;
}

}  // namespace kovrel
