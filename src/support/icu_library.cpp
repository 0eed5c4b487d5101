#include "support/icu_library.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

#include <string>

#include "support/fatal.h"
#include "support/library_symbol.h"

// ICU's headers rename every entry point after the version (u_charType -> u_charType_72);
// dlsym needs the renamed spelling, which the macros expand to.
#define KOVREL_SPELLING(name) #name
#define KOVREL_SYMBOL(name) KOVREL_SPELLING(name)

namespace kovrel {

namespace {

constexpr const char* icu_soname = "libicuuc.so." KOVREL_SYMBOL(U_ICU_VERSION_MAJOR_NUM);

template <class Fn>
void bind(void* handle, const char* name, Fn& slot) {
    if (!load_symbol(handle, name, slot))
        throw FatalError(std::string("cannot load ") + icu_soname + ": it has no " + name);
}

IcuLibrary load() {
    void* handle = dlopen(icu_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        throw FatalError(std::string("cannot load ") + icu_soname + " (Unicode text beyond ASCII needs it)" +
                         (text != nullptr ? std::string(": ") + text : std::string()));
    }
    // The handle stays open until exit: case maps made from it live in thread-local caches.
    IcuLibrary table{};
    bind(handle, KOVREL_SYMBOL(ucasemap_open), table.casemap_open);
    bind(handle, KOVREL_SYMBOL(ucasemap_close), table.casemap_close);
    bind(handle, KOVREL_SYMBOL(ucasemap_utf8ToUpper), table.casemap_utf8_to_upper);
    bind(handle, KOVREL_SYMBOL(ucasemap_utf8ToLower), table.casemap_utf8_to_lower);
    bind(handle, KOVREL_SYMBOL(u_hasBinaryProperty), table.has_binary_property);
    bind(handle, KOVREL_SYMBOL(u_charType), table.char_type);
    return table;
}

}  // namespace

const IcuLibrary& icu_library() {
    static const IcuLibrary table = load();  // a throw leaves it for the next call to retry
    return table;
}

}  // namespace kovrel
