#pragma once
// The standard library's tables: the 39 built-ins of the language in their specified order,
// then the extensions (extensions.h), one row each with its name, function, minimum argument
// count, whether a call has a visible effect and the update in place it offers
// (interpreter/library.h). Dispatch, name lookup and the first-pass effect test are all
// read from these rows.
#include <cstddef>
#include <cstdint>
#include <span>

#include "interpreter/library.h"

namespace kovrel {

// A built-in's row in the table.
enum class BuiltinId : std::uint8_t {
    // console
    Print, Input,
    // strings, collections, types
    Len, Push, Pop, Reverse, Contains, Split, Slice, Upper, Lower, Concat,
    Typeof, IsNumber, IsString, IsArray, IsDict,
    // numbers and random
    Abs, Sqrt, Pow, Floor, Ceil, Round, Min, Max, Random, RandomRange,
    // window
    Window, Present, IsOpen, Clear, WindowWidth, WindowHeight,
    // shapes
    Rect, Color, Circle, Triangle, Draw, Fill,
};
inline constexpr std::size_t builtin_count = 39;

// The built-ins, indexed by BuiltinId.
[[nodiscard]] std::span<const LibraryFunction> builtin_functions() noexcept;
[[nodiscard]] const LibraryFunction& builtin_function(BuiltinId id) noexcept;
// The extensions, in table order.
[[nodiscard]] std::span<const LibraryFunction> extension_functions() noexcept;

// The library that the front ends, tests and tools make their interpreters with: these
// tables, and a canvas per interpreter (library_state.h).
[[nodiscard]] const Library& standard_library() noexcept;

}  // namespace kovrel
