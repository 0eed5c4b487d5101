#pragma once
// The Interpreter: one per script run or interactive loop. It owns the name bindings, the
// control state that carries return/break/continue between statements, and what its
// library keeps (the graphics state, for the standard library). Control flow is plain state checked after every statement, never C++ exceptions;
// the only exceptions that cross it are the fatal resource errors of support/fatal.h
// (and std::bad_alloc from the memory budget), which abandon the whole run or entry.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interpreter/environment.h"
#include "interpreter/exec_tree.h"
#include "interpreter/library.h"
#include "interpreter/lower.h"
#include "interpreter/value.h"
#include "parser/ast.h"
#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/stack_guard.h"

namespace kovrel {

class WarningLog;

// Nested user-function calls allowed at once. Far below what the interpreter's stack holds,
// so that a runaway recursion is stopped (and unwound) in about a second.
inline constexpr std::size_t max_call_depth = 250000;

namespace exec { struct NodeRoutines; }

class Interpreter {
public:
    // Calls resolve against `library`'s tables, which must outlive the interpreter; its
    // state is made here.
    explicit Interpreter(const Library& library);
    // Releases, in order: the globals, the remaining call scopes, the return slot, the
    // library's state (the canvas, closing any window), the set of global names.
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Lowers parsed statements for this interpreter to run (its library, its lowering
    // options, warning routines when it has a warning log); its variable table then covers
    // every name in them. Trees that this interpreter runs come from here. Throws as
    // lower_block does.
    [[nodiscard]] LoweredBlock lower(StmtList&& parsed);

    // Each node runs through the routine lowering chose for it (node_routines.cpp).
    [[nodiscard, gnu::always_inline]] Value evaluate(const exec::Expr& expr) {
        return expr.eval(*this, expr);
    }
    [[gnu::always_inline]] void execute(const exec::Stmt& stmt) {
        stmt.exec(*this, stmt);
    }
    // Runs statements in order until one leaves a return, break or continue pending.
    void run_block(exec::StmtList block) {
        for (const exec::Stmt* stmt : block) {
            execute(*stmt);
            if (control_pending()) return;
        }
    }
    // Calls a Function value with evaluated arguments (surplus ones ignored, missing ones
    // unbound). A value of any other kind yields Null.
    [[nodiscard]] Value call_function(const Value& function, std::vector<Value> args);
    // The same, binding parameters by moving from `args` (which the caller then discards).
    [[nodiscard]] Value call_function(const FunctionBody& function, std::span<Value> args);

    [[nodiscard]] Value lookup_variable(Symbol name) const { return env.lookup(name); }
    void set_variable(Symbol name, Value value) { env.set(name, std::move(value)); }
    void declare_global(Symbol name) { env.declare_global(name); }

    // Called at every loop iteration and every user-function call: honours a pending
    // interrupt and the step budget.
    void tick() {
        if (step_budget-- == 0 || interrupt_requested.load(std::memory_order_relaxed)) on_tick_limit();
    }

    // Control state.
    // One bit per pending mark, so that statement lists test them all at once; the value
    // of a pending return waits in return_value.
    enum ControlBit : std::uint8_t { returning = 1, breaking = 2, continuing = 4 };
    std::uint8_t control = 0;
    Value return_value;
    [[nodiscard]] bool control_pending() const noexcept { return control != 0; }
    [[nodiscard]] bool return_pending() const noexcept { return (control & returning) != 0; }
    void set_return(Value value) {
        return_value = std::move(value);
        control |= returning;
    }
    // The pending return's value (Null when none), clearing the mark.
    [[nodiscard]] Value take_return() {
        control &= static_cast<std::uint8_t>(~returning);
        return std::move(return_value);
    }
    // After each loop iteration: a continue is spent; a return or break ends the loop.
    [[nodiscard]] bool loop_iteration_ends_loop() noexcept {
        if (control == 0) return false;  // the usual case: nothing to end, nothing to clear
        if ((control & (returning | breaking)) != 0) return true;
        control &= static_cast<std::uint8_t>(~continuing);
        return false;
    }
    void end_loop() noexcept { control &= static_cast<std::uint8_t>(~breaking); }

    // Loop iterations and calls allowed before the run stops with "step budget exhausted".
    // Effectively unlimited by default; fuzzing sets a small one.
    std::uint64_t step_budget = UINT64_MAX;

    Environment env;
    // The library's per-interpreter state (library.h); the library's own functions reach it.
    std::unique_ptr<LibraryState> library_state;
    [[nodiscard]] const Library& library() const noexcept { return library_; }
    // The command-line words after the script's file name, as given (the `args` extension);
    // none in the interactive loop.
    std::vector<std::string> script_arguments;
    // How bodies are lowered before they run (read from the environment when made).
    LoweringOptions lowering = LoweringOptions::from_environment();
    // Where run-time warnings go (`--warn`); null when they are off. Not owned: the front
    // end's log outlives the interpreter.
    WarningLog* warnings = nullptr;

private:
    friend struct exec::NodeRoutines;

    Library library_;

    [[noreturn]] void on_tick_limit();
    // A call in two steps, for callers that keep the arguments in a frame of their own:
    // enter_call makes the call's scope and binds the parameters (moving from `args`), and
    // gives the start of the outer call's bindings; run_call runs the body, ends the scope
    // (bringing that start back) and gives the result.
    [[gnu::noinline]] std::uint32_t enter_call(const FunctionBody& function, std::span<Value> args);
    // The same, for a caller whose own frame is already out of line and gone before the body
    // runs (node_routines.cpp's user calls): one host call fewer per call.
    [[gnu::always_inline]] std::uint32_t enter_call_inline(const FunctionBody& function, std::span<Value> args) {
        return open_call([&] { env.bind_parameters(function.params, args); });
    }
    // The same for N arguments, N known when compiled: as many as the parameters, the usual
    // case, bind in an unrolled loop.
    template <std::size_t N>
    [[gnu::always_inline]] std::uint32_t enter_call_with(const FunctionBody& function, Value* args) {
        if (function.params.size() != N) return enter_call_inline(function, std::span<Value>(args, N));
        return open_call([&] { env.bind_all_parameters<N>(function.params.data(), args); });
    }
    // Makes a call's scope and runs `bind_parameters` in it; gives the outer call's start.
    template <class BindParameters>
    [[gnu::always_inline]] std::uint32_t open_call(BindParameters&& bind_parameters) {
        if (env.call_depth() >= max_call_depth) throw FatalError("maximum recursion depth exceeded");
        const std::uint32_t outer_start = env.begin_call();
        try {
            bind_parameters();
        } catch (...) {  // out of memory while binding: the call never started
            env.end_call(outer_start);
            throw;
        }
        return outer_start;
    }
    [[nodiscard]] Value run_call(const FunctionBody& function, std::uint32_t outer_start) {
        const CallScope<> scope(env, outer_start);
        return run_body(function);
    }
    // A call of a function whose in_place_arity is N, with N evaluated arguments that stay
    // where they are for the whole call: its parameters are bound in place unless one is
    // declared global (then all are bound as usual).
    template <std::size_t N>
    [[nodiscard]] Value call_in_place(const FunctionBody& function, Value* args) {
        const std::uint32_t outer_start = open_call([] {});
        const CallScope</*EndsInline=*/true> scope(env, outer_start);
        const ParametersInPlace<N> parameters(env, function.params.data(), args);
        if (!parameters.bound()) [[unlikely]]
            env.bind_all_parameters<N>(function.params.data(), args);
        return run_body(function);
    }
    // Parameters bound in place for as long as it lives (so also when the body throws).
    template <std::size_t N>
    class ParametersInPlace {
    public:
        ParametersInPlace(Environment& env, const Symbol* names, Value* values) : env_(env), names_(names) {
            if (!env.bind_in_place(names, values, saved_, N)) names_ = nullptr;
        }
        ~ParametersInPlace() {
            if (names_ != nullptr) env_.unbind_in_place(names_, saved_, N);
        }
        ParametersInPlace(const ParametersInPlace&) = delete;
        ParametersInPlace& operator=(const ParametersInPlace&) = delete;
        // False when a name was declared global: nothing is bound.
        [[nodiscard]] bool bound() const noexcept { return names_ != nullptr; }

    private:
        Environment& env_;
        const Symbol* names_;
        std::uint32_t saved_[N];
    };
    // Ends a call's scope however the call ends, so that a fatal error thrown deep inside
    // leaves the interactive loop's interpreter back at top level.
    // Ended out of line by default: a deep recursion keeps what ending a call needs off the
    // host stack. EndsInline: for a call with its parameters bound in place, which is never
    // one of a deep recursion's frames and often makes no binding, leaving three stores.
    template <bool EndsInline = false>
    class CallScope {
    public:
        CallScope(Environment& env, std::uint32_t outer_start) : env_(env), outer_start_(outer_start) {}
        ~CallScope() {
            if constexpr (EndsInline)
                env_.end_call</*OftenEmpty=*/true>(outer_start_);
            else
                leave_call(env_, outer_start_);
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        Environment& env_;
        const std::uint32_t outer_start_;
    };
    [[gnu::noinline]] static void leave_call(Environment& env, std::uint32_t outer_start) noexcept;
    // A called function's body, its scope open: the result is what its return gave, else
    // Null. A body lowered with its final `return e` apart (FunctionBody::result) runs as the
    // whole would: its statements stop at a pending mark, which then decides the result;
    // else e is the result. With no statements before e, e runs whatever is pending (as the
    // return statement would, being first) and replaces a pending return.
    [[gnu::always_inline]] Value run_body(const FunctionBody& function) {
        if (function.result != nullptr && function.body.empty()) return run_sole_return(*function.result);
        if (function.body.size() == 1)
            execute(*function.body[0]);
        else
            run_statements(function.body);
        if (function.result == nullptr || control_pending()) return take_return();  // Null when none
        return evaluate(*function.result);
    }
    // run_block out of line, for a body's statements: the state of its walk is then gone
    // from the call's frame before the final `return e` runs (which is where a recursion
    // descends), so each level of a deep recursion keeps fewer host registers saved. A
    // single statement before it (the usual guard) runs inline, with no walk at all.
    [[gnu::noinline]] void run_statements(exec::StmtList block) { run_block(block); }
    // A body that is `return e` alone. One named result, made where the caller wants it.
    [[gnu::always_inline]] Value run_sole_return(const exec::Expr& value) {
        Value result = evaluate(value);
        if (return_pending()) [[unlikely]] {
            const Value replaced = take_return();  // what the return statement overwrites
        }
        return result;
    }
    // check_stack_depth() with the thread's limit read once: evaluation and execution
    // check at every level. An Interpreter is used on the thread that made it.
    void guard_stack() const {
        if (stack_position() < stack_floor_) detail::throw_stack_exhausted();
    }
    const char* stack_floor_;

    void execute_assign(Symbol name, const exec::Expr& value);
    void store_into_variable(Symbol name, Value container, const Value& key, Value element);
    void execute_compound_assign(const exec::CompoundAssign& stmt);
    void execute_while(const exec::While& stmt);
    void execute_for(const exec::For& stmt);
    void execute_match(const exec::Match& stmt);
    void execute_try(const exec::Try& stmt);
    bool for_over_range(const exec::For& stmt);
    template <bool OneStatement>
    void count_over_range(const exec::For& stmt, std::int64_t start, std::int64_t end);
    void iterate(Symbol variable, exec::StmtList body, Value items);
    Value evaluate_range(const exec::Range& expr);
    Value evaluate_dict(const exec::DictLiteral& expr);
    Value evaluate_array(const exec::ArrayLiteral& expr);
};

// Binary operators on values (also compound assignment). Pure apart from the
// division-by-zero line on standard error.
[[nodiscard]] Value apply_binary(const Value& left, TokenKind op, const Value& right);
// Unary minus and not; any other operator yields Null.
[[nodiscard]] Value apply_unary(TokenKind op, const Value& operand);
// Equality used by match arms: like kinds only, floats within 2^-52, never NaN.
[[nodiscard]] bool match_equal(const Value& subject, const Value& pattern) noexcept;

// Runs a whole parsed script (lowering it first, which releases the parsed tree): a first
// pass binding top-level lets and functions, then `main` if it is a function, else the
// statements top to bottom. The first form makes an interpreter with `library`;
// `script_arguments` are the words after the script's file name on the command line. The
// second form runs it on an interpreter the caller has prepared (limits, a stand-in for
// SDL). Both report a container that cannot grow as FatalError("out of memory").
void run_program(const Library& library, StmtList&& program, std::vector<std::string> script_arguments = {});
void run_program(Interpreter& interp, StmtList&& program);
// Runs one parsed entry of the interactive loop: its statements in order, with no first
// pass. Control flags left pending stay for later statements and entries to act on.
void run_entry(Interpreter& interp, StmtList&& statements);

// True when evaluating `expr` could be seen from outside: a call of a built-in whose row says
// so (output, input, drawing, random numbers), of a user function or an extension, or a
// possible division-by-zero message. Lets whose initialiser may have an effect are left out
// of the first pass of a script without `main`.
[[nodiscard]] bool may_have_visible_effect(const Expr& expr, const Library& library);

}  // namespace kovrel
