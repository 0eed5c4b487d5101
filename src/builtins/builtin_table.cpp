// The rows of the standard library. Every fact about a built-in that the rest of the system
// needs is here: a new built-in is a function and one row.
#include "builtins/builtin_table.h"

#include <array>

#include "builtins/builtins.h"
#include "builtins/extensions.h"
#include "builtins/library_state.h"

namespace kovrel {

namespace {

// A call of these can be seen from outside: it writes, reads, draws, asks the window or
// draws a random number. The first pass of a script without `main` leaves a let whose
// initialiser calls one for its own turn.
constexpr bool effect = true;
constexpr bool no_effect = false;

struct BuiltinRow {
    BuiltinId id;
    LibraryFunction function;
};

// In the language's order, which BuiltinId follows. The type tests take no minimum: with no
// argument they answer false, which their functions give themselves.
constexpr BuiltinRow builtin_rows[] = {
    {BuiltinId::Print, {"print", builtin_print, 0, effect}},
    {BuiltinId::Input, {"input", builtin_input, 1, effect}},
    {BuiltinId::Len, {"len", builtin_len, 1, no_effect}},
    {BuiltinId::Push, {"push", builtin_push, 2, no_effect, InPlaceUpdate::AppendElement}},
    {BuiltinId::Pop, {"pop", builtin_pop, 1, no_effect}},
    {BuiltinId::Reverse, {"reverse", builtin_reverse, 1, no_effect}},
    {BuiltinId::Contains, {"contains", builtin_contains, 2, no_effect}},
    {BuiltinId::Split, {"split", builtin_split, 2, no_effect}},
    {BuiltinId::Slice, {"slice", builtin_slice, 3, no_effect}},
    {BuiltinId::Upper, {"upper", builtin_upper, 1, no_effect}},
    {BuiltinId::Lower, {"lower", builtin_lower, 1, no_effect}},
    {BuiltinId::Concat, {"concat", builtin_concat, 0, no_effect, InPlaceUpdate::AppendText}},
    {BuiltinId::Typeof, {"typeof", builtin_typeof, 1, no_effect}},
    {BuiltinId::IsNumber, {"is_number", builtin_is_number, 0, no_effect}},
    {BuiltinId::IsString, {"is_string", builtin_is_string, 0, no_effect}},
    {BuiltinId::IsArray, {"is_array", builtin_is_array, 0, no_effect}},
    {BuiltinId::IsDict, {"is_dict", builtin_is_dict, 0, no_effect}},
    {BuiltinId::Abs, {"abs", builtin_abs, 1, no_effect}},
    {BuiltinId::Sqrt, {"sqrt", builtin_sqrt, 1, no_effect}},
    {BuiltinId::Pow, {"pow", builtin_pow, 2, no_effect}},
    {BuiltinId::Floor, {"floor", builtin_floor, 1, no_effect}},
    {BuiltinId::Ceil, {"ceil", builtin_ceil, 1, no_effect}},
    {BuiltinId::Round, {"round", builtin_round, 1, no_effect}},
    {BuiltinId::Min, {"min", builtin_min, 2, no_effect}},
    {BuiltinId::Max, {"max", builtin_max, 2, no_effect}},
    {BuiltinId::Random, {"random", builtin_random, 0, effect}},
    {BuiltinId::RandomRange, {"random_range", builtin_random_range, 2, effect}},
    {BuiltinId::Window, {"window", builtin_window, 2, effect}},
    {BuiltinId::Present, {"present", builtin_present, 0, effect}},
    {BuiltinId::IsOpen, {"is_open", builtin_is_open, 0, effect}},
    {BuiltinId::Clear, {"clear", builtin_clear, 0, effect}},
    {BuiltinId::WindowWidth, {"window_width", builtin_window_width, 0, effect}},
    {BuiltinId::WindowHeight, {"window_height", builtin_window_height, 0, effect}},
    // The shape makers only build values; drawing them is what shows.
    {BuiltinId::Rect, {"rect", builtin_rect, 4, no_effect}},
    {BuiltinId::Color, {"color", builtin_color, 3, no_effect}},
    {BuiltinId::Circle, {"circle", builtin_circle, 3, no_effect}},
    {BuiltinId::Triangle, {"triangle", builtin_triangle, 6, no_effect}},
    {BuiltinId::Draw, {"draw", builtin_draw, 2, effect}},
    {BuiltinId::Fill, {"fill", builtin_fill, 2, effect}},
};
static_assert(std::size(builtin_rows) == builtin_count);
static_assert([] {
    for (std::size_t i = 0; i < builtin_count; ++i)
        if (static_cast<std::size_t>(builtin_rows[i].id) != i) return false;
    return true;
}(), "the rows follow BuiltinId");

constexpr std::array<LibraryFunction, builtin_count> builtin_table = [] {
    std::array<LibraryFunction, builtin_count> table{};
    for (std::size_t i = 0; i < builtin_count; ++i) table[i] = builtin_rows[i].function;
    return table;
}();

// Calls of extensions count as calls of user functions for the first pass: all have an effect.
constexpr LibraryFunction extension_table[] = {
    // window input and frames
    {"key_down", builtin_key_down, 1, effect},
    {"key_pressed", builtin_key_pressed, 1, effect},
    {"mouse_x", builtin_mouse_x, 0, effect},
    {"mouse_y", builtin_mouse_y, 0, effect},
    {"mouse_down", builtin_mouse_down, 0, effect},
    {"mouse_pressed", builtin_mouse_pressed, 0, effect},
    {"time", builtin_time, 0, effect},
    {"frame_rate", builtin_frame_rate, 1, effect},
    {"text", builtin_text, 4, effect},
    {"save_frame", builtin_save_frame, 1, effect},
    // the small library
    {"set", builtin_set, 3, effect, InPlaceUpdate::StoreElement},
    {"keys", builtin_keys, 1, effect},
    {"values", builtin_values, 1, effect},
    {"has", builtin_has, 2, effect},
    {"remove", builtin_remove, 2, effect},
    {"sort", builtin_sort, 1, effect},
    {"join", builtin_join, 2, effect},
    {"int", builtin_int, 1, effect},
    {"float", builtin_float, 1, effect},
    {"str", builtin_str, 1, effect},
    {"format", builtin_format, 1, effect},
    {"ord", builtin_ord, 1, effect},
    {"chr", builtin_chr, 1, effect},
    {"args", builtin_args, 0, effect},
};

constexpr Library library = {builtin_table, extension_table, make_standard_library_state};

}  // namespace

std::span<const LibraryFunction> builtin_functions() noexcept { return builtin_table; }

const LibraryFunction& builtin_function(BuiltinId id) noexcept { return builtin_table[static_cast<std::size_t>(id)]; }

std::span<const LibraryFunction> extension_functions() noexcept { return extension_table; }

const Library& standard_library() noexcept { return library; }

}  // namespace kovrel
