/*
 * Looks up and runs the extra built-ins, which are kept in a fixed table of name, function and
 * least argument count. call_unbound asks the environment first, then searches the table through
 * find_extension, and hands the function its arguments still unevaluated.
 */
#include "builtins/extensions.h"

#include <array>

namespace kovrel {

namespace {

// The size is written out: a 25th entry does not compile until it is raised, while a removed one
// would leave a value-initialised entry at the end.
constexpr std::array<ExtensionEntry, 24> extensions = {{
    // window input and frames
    {"key_down", builtin_key_down, 1},
    {"key_pressed", builtin_key_pressed, 1},
    {"mouse_x", builtin_mouse_x, 0},
    {"mouse_y", builtin_mouse_y, 0},
    {"mouse_down", builtin_mouse_down, 0},
    {"mouse_pressed", builtin_mouse_pressed, 0},
    {"time", builtin_time, 0},
    {"frame_rate", builtin_frame_rate, 1},
    {"text", builtin_text, 4},
    {"save_frame", builtin_save_frame, 1},
    // the small library
    {"set", builtin_set, 3},
    {"keys", builtin_keys, 1},
    {"values", builtin_values, 1},
    {"has", builtin_has, 2},
    {"remove", builtin_remove, 2},
    {"sort", builtin_sort, 1},
    {"join", builtin_join, 2},
    {"int", builtin_int, 1},
    {"float", builtin_float, 1},
    {"str", builtin_str, 1},
    {"format", builtin_format, 1},
    {"ord", builtin_ord, 1},
    {"chr", builtin_chr, 1},
    {"args", builtin_args, 0},
}};

}  // namespace

const ExtensionEntry* find_extension(std::string_view name) {
    // Reached only by calls of names bound to nothing, which are rare: a scan will do.
    for (const ExtensionEntry& entry : extensions)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::span<const ExtensionEntry> extension_table() { return extensions; }

Symbol set_symbol() {
    static const Symbol set = intern("set");
    return set;
}

Value call_unbound(Interpreter& interp, Symbol callee, const Args& args) {
    if (interp.env.is_bound(callee)) return Value();  // bound to a non-function: Null
    const ExtensionEntry* entry = find_extension(symbol_name(callee));
    // Only too few arguments are refused: `set` with two gives Null, as 2 < 3, and nothing is
    // evaluated; surplus ones are passed on.
    if (entry == nullptr || args.size() < static_cast<std::size_t>(entry->min_args)) return Value();
    return entry->function(interp, args);
}

}  // namespace kovrel
