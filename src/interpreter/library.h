#pragma once
// The shape of a function library: what the core knows of the functions a call can reach
// besides user functions. The rows themselves (the 39 built-ins and the extensions) live
// above the core, which never names one; they are handed to an Interpreter when it is made,
// and lowering resolves call names against them.
//
// Two tables, two rules:
//   builtins    reached by name alone, before any variable lookup: a script cannot shadow
//               them, so lowering fixes a call's built-in once.
//   extensions  reached only by a call whose name is none of the built-ins and is bound to
//               nothing (no variable, no function, not even Null) where the call runs, so a
//               script that defines the name keeps its own meaning.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "interpreter/value.h"

namespace kovrel {

class Interpreter;

namespace exec {
struct Expr;
// The argument expressions of a call, unevaluated.
using ExprList = std::span<const Expr* const>;
}  // namespace exec

// A library function receives its argument expressions unevaluated (at least its minimum
// count of them) and evaluates only those it uses, left to right.
using LibraryFn = Value (*)(Interpreter& interp, const exec::ExprList& args);

// What the assignment `name = f(name, ...)` may do where the variable's payload lies, when
// nothing else holds it, instead of building a new value. Each gives exactly the function's
// own result; the core carries it out (execute.cpp, node_routines.cpp).
enum class InPlaceUpdate : std::uint8_t {
    None,
    // f(array, element): the element appended to the Array; a first argument that is no
    // Array gives Null with the element never evaluated.
    AppendElement,
    // f(text, ...): every argument evaluated, then the display texts of the others appended
    // to the String; a first argument that is no String gives concat_values of them all.
    AppendText,
    // f(container, key, element): the three evaluated, then the element stored under the
    // key when accepts_element holds, else Null.
    StoreElement,
};

struct LibraryFunction {
    std::string_view name;
    LibraryFn function = nullptr;
    // With fewer arguments a call gives Null and evaluates none of them.
    std::uint8_t min_args = 0;
    // A call can be seen from outside: output, input, random numbers, the window. The first
    // pass of a script without `main` leaves a let whose initialiser calls one for its turn.
    bool visible_effect = true;
    InPlaceUpdate in_place = InPlaceUpdate::None;
};

// What a library keeps per interpreter (the window, for the standard one). Released after
// the globals, the call scopes and the return slot, so no value outlives what it refers to.
struct LibraryState {
    virtual ~LibraryState() = default;
};

struct Library {
    std::span<const LibraryFunction> builtins;
    std::span<const LibraryFunction> extensions;
    // Makes the state an interpreter keeps for this library; null when it keeps none.
    std::unique_ptr<LibraryState> (*make_state)() = nullptr;

    // The row named `name` (exact, case-sensitive), or null.
    [[nodiscard]] const LibraryFunction* find_builtin(std::string_view name) const noexcept {
        return find(builtins, name);
    }
    [[nodiscard]] const LibraryFunction* find_extension(std::string_view name) const noexcept {
        return find(extensions, name);
    }

private:
    // Lowering looks up every call's name: the length and first byte turn most rows away
    // before any text is compared.
    static const LibraryFunction* find(std::span<const LibraryFunction> table, std::string_view name) noexcept {
        if (name.empty()) return nullptr;
        for (const LibraryFunction& row : table)
            if (row.name.size() == name.size() && row.name[0] == name[0] && row.name == name) return &row;
        return nullptr;
    }
};

}  // namespace kovrel
