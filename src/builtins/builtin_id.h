#pragma once
// The 39 built-in functions, resolved once at parse time. Built-ins are looked up before
// user functions and cannot be shadowed, so a call's target is fixed by its name alone.
#include <cstdint>
#include <string_view>

namespace kovrel {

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
    None,  // not a built-in: a user function call
};
inline constexpr int builtin_count = static_cast<int>(BuiltinId::None);
static_assert(builtin_count == 39);

// BuiltinId::None when the name is no built-in (exact, case-sensitive).
BuiltinId find_builtin(std::string_view name);
std::string_view builtin_name(BuiltinId id);

}  // namespace kovrel
