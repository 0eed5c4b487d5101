#pragma once
// libedit, loaded at run time when the interactive loop starts on a terminal.
//
// Script runs and piped sessions never edit lines, and linking libedit (with the terminal
// and BSD compatibility libraries it brings) would cost every run their loading. The
// headers give the types and constants; the calls go through this table, filled once per
// process with dlsym.
#include <histedit.h>

namespace kovrel {

struct EditLibrary {
    decltype(&::el_init) init;
    decltype(&::el_end) end;
    decltype(&::el_set) set;
    decltype(&::el_wset) wset;
    decltype(&::el_get) get;
    decltype(&::el_gets) gets;
    decltype(&::el_wline) wline;
    decltype(&::el_cursor) cursor;
    decltype(&::el_deletestr) deletestr;  // el_wdeletestr is a macro for it
    decltype(&::history_init) history_init;
    decltype(&::history_end) history_end;
    decltype(&::history) history;
};

// The process-wide table, or null when libedit cannot be loaded (the loop then reads
// plainly, without line editing).
const EditLibrary* load_edit_library();

}  // namespace kovrel
