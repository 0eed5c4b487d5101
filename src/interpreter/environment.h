#pragma once
// Name bindings with dynamic scoping, looked up in O(1).
//
// Observable rules: a read finds the innermost active call that binds the name, else the
// global, else Null; a write goes to the globals when the name was declared global or no
// call is active, else to the innermost call's scope (never to an outer call's).
//
// Representation (shallow binding): each Symbol has a global slot and a stack of
// (call depth, value) entries for the calls that bound it; a read takes the top entry. A
// call records which symbols it pushed and pops exactly those when it returns.
#include <cstdint>
#include <vector>

#include "interpreter/value.h"
#include "parser/symbols.h"

namespace kovrel {

class Environment {
public:
    [[nodiscard]] Value lookup(Symbol name) const;
    void set(Symbol name, Value value);
    void declare_global(Symbol name);
    void push_call();
    void pop_call();
    std::size_t call_depth() const;
    // Destroys the globals, then every remaining call scope (interpreter teardown order).
    void clear();

private:
    // Implementation in environment.cpp.
};

}  // namespace kovrel
