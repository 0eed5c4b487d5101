// The Interpreter's life cycle and the call of a user function.
#include "interpreter/interpreter.h"

#include <algorithm>

#include "support/fatal.h"
#include "support/stack_guard.h"

namespace kovrel {

Interpreter::Interpreter(const Library& library) : library_(library) {
    check_stack_depth();  // sets this thread's limit if nothing has yet
    stack_floor_ = detail::stack_floor;
    if (library_.make_state != nullptr) library_state = library_.make_state();
}

Interpreter::~Interpreter() {
    env.clear();          // globals, then the call scopes a fatal error may have left
    return_value = Value();
    // The library's state (the canvas), then the Environment (the global names), go as
    // members, in that order.
}

void Interpreter::on_tick_limit() {
    if (interrupt_requested.exchange(false)) throw FatalError("interrupted");
    throw FatalError("step budget exhausted");
}

Value Interpreter::call_function(const Value& function, std::vector<Value> args) {
    if (!function.is(ValueKind::Function)) return Value();
    return call_function(function.as_function(), std::span<Value>(args));
}

void Interpreter::leave_call(Environment& env, std::uint32_t outer_start) noexcept {
    env.end_call(outer_start);
}

// Starting and ending a call are out of line: what they hold is not live while the body
// runs, and a deep recursion then keeps small frames on the host stack (it is bound by
// the cache misses of walking that stack, not by instructions).
std::uint32_t Interpreter::enter_call(const FunctionBody& function, std::span<Value> args) {
    return enter_call_inline(function, args);
}

Value Interpreter::call_function(const FunctionBody& function, std::span<Value> args) {
    guard_stack();
    tick();
    const std::uint32_t outer_start = enter_call(function, args);
    return run_call(function, outer_start);
}

}  // namespace kovrel
