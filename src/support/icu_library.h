#pragma once
// ICU's common library, loaded at run time on the first text that needs it.
//
// Only text beyond ASCII asks ICU anything (case mapping, identifier characters), so most
// runs never need it, and linking it would cost every run its loading (it brings the C++
// runtime's shared library with it). The ICU headers are used for types and constants only;
// the calls go through this table, filled once per process with dlsym.
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

namespace kovrel {

struct IcuLibrary {
    decltype(&::ucasemap_open) casemap_open;
    decltype(&::ucasemap_close) casemap_close;
    decltype(&::ucasemap_utf8ToUpper) casemap_utf8_to_upper;
    decltype(&::ucasemap_utf8ToLower) casemap_utf8_to_lower;
    decltype(&::u_hasBinaryProperty) has_binary_property;
    decltype(&::u_charType) char_type;
};

// The process-wide table. Throws FatalError naming the library when it cannot be loaded
// (ICU is a dependency of the package, so that means a broken installation); a later call
// tries again.
const IcuLibrary& icu_library();

}  // namespace kovrel
