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
//
// The per-symbol stacks are threaded through one array, `bindings_`: every entry names its
// symbol and the entry it shadows. Because a call's bindings are all made while it is the
// innermost call (deeper calls have returned and popped theirs by then), the entries of
// each active call form one contiguous run. The innermost run's start is `frame_start_`; a
// call keeps the start of the run it hides in its own frame (begin_call gives it, end_call
// takes it back), so no per-call list is kept. "The top entry belongs to the current call"
// is one comparison, and ending a call walks back exactly the entries it pushed.
//
// The entries lie in one buffer of our own rather than a std::vector: a call appends its
// parameters with the room made once, and returning resets each symbol's top and releases
// each value in one backward walk, with no per-element bookkeeping in between.
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "interpreter/value.h"
#include "parser/symbols.h"

namespace kovrel {

class Environment {
public:
    Environment() = default;
    ~Environment() { release_bindings(); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Any name, whether the table covers it or not.
    [[nodiscard]] Value lookup(Symbol name) const {
        if (name >= symbol_count_) return Value();
        return *symbols_[name].current;
    }
    // Makes the table cover every symbol interned so far. The names of a lowered tree are
    // interned before it is lowered, so once this has run after lowering (Interpreter::lower)
    // the tree's reads, in-place updates and bound tests below need not check the name
    // against the table: one comparison and branch fewer on every variable a script reads.
    void cover_interned_symbols() {
        if (symbol_count_ < symbol_count()) grow_symbols(0);
    }
    // Makes the table cover `name` (and every name below it).
    void cover(Symbol name) {
        if (name >= symbol_count_) grow_symbols(name);
    }
    // Symbols below this are covered.
    [[nodiscard]] std::size_t covered_symbols() const noexcept { return symbol_count_; }
    // The bound value in place (Null when unbound), for a covered name. Valid only until the
    // next binding change: any set, begin_call or end_call may move it.
    [[nodiscard]] const Value& get(Symbol name) const noexcept {
        assert(name < symbol_count_);
        return *symbols_[name].current;
    }
    void set(Symbol name, Value value) {
        // Inline for names the table already has; a new name grows the table first.
        if (name < symbol_count_) {
            bind(symbols_[name], name, std::move(value));
            return;
        }
        set_slow(name, std::move(value));
    }
    void declare_global(Symbol name);
    // Whether a read of `name` finds a binding at all (a binding to Null counts): a call of a
    // name bound to nothing is the only one that may reach an extension built-in.
    // For a covered name.
    [[nodiscard]] bool is_bound(Symbol name) const noexcept {
        assert(name < symbol_count_);
        const SymbolState& state = symbols_[name];
        return state.top != no_binding || state.global_bound;
    }
    [[nodiscard]] bool is_declared_global(Symbol name) const noexcept {
        return name < symbol_count_ && symbols_[name].declared_global;
    }
    // Starts a call's run of bindings. The result is what end_call needs to bring back the
    // run of the call that was innermost before.
    [[nodiscard]] std::uint32_t begin_call() noexcept {
        ++call_depth_;
        const std::uint32_t outer_start = frame_start_;
        frame_start_ = binding_count_;
        return outer_start;
    }
    // Ends the innermost call: its bindings go, each name's outer binding shows again.
    // OftenEmpty: for a call that often made no entry (its parameters bound in place), which
    // is then ended without setting up the walk.
    template <bool OftenEmpty = false>
    void end_call(std::uint32_t outer_start) noexcept {
        if (!OftenEmpty || binding_count_ != frame_start_) {
            Binding* const first = bindings_ + frame_start_;
            for (Binding* binding = bindings_ + binding_count_; binding != first;) {
                --binding;
                uncover(symbols_[binding->name], binding->shadowed);
                binding->~Binding();
            }
            binding_count_ = frame_start_;
        }
        frame_start_ = outer_start;
        --call_depth_;
    }
    // Ends every active call at once (a run abandoned by a fatal error, in the interactive
    // loop): back to the globals alone.
    void end_all_calls() noexcept;
    // Binds the parameters of the call just begun: names[i] to values[i] (moved from) by the
    // write rule, for as many as both have. The same as set() for each in turn, in one pass
    // with the room made once. The names must be covered (a lowered body's parameters are).
    void bind_parameters(const std::vector<Symbol>& names, std::span<Value> values) {
        bind_each(names.data(), values.data(), names.size() < values.size() ? names.size() : values.size());
    }
    // The same for a call that passes exactly as many arguments as there are parameters, N
    // known when compiled: the loop unrolls.
    template <std::size_t N>
    void bind_all_parameters(const Symbol* names, Value* values) {
        bind_each(names, values, N);
    }
    std::size_t call_depth() const noexcept { return call_depth_; }

    // Parameters bound where the call's arguments lie, for a call whose body runs no other
    // user function (FunctionBody::in_place_arity): each name's reads are pointed at its
    // argument, and pointed back when the call ends. No entry is made, so binding costs a
    // few stores per name. A name so bound counts as the current call's own binding (its
    // top is `bound_in_place`), so a write to it lands on the argument, as it would on an
    // entry. No call may begin while names are bound so: its entries could not find them
    // again. The names must be distinct and covered.
    //
    // Binds names[i] to values[i], after begin_call; `saved` keeps what unbind needs. When a
    // name is declared global (binding it writes the global, which must outlive the call),
    // binds none and returns false.
    [[nodiscard]] bool bind_in_place(const Symbol* names, Value* values, std::uint32_t* saved, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            assert(names[i] < symbol_count_);
            SymbolState& state = symbols_[names[i]];
            if (state.declared_global) [[unlikely]] {
                unbind_in_place(names, saved, i);
                return false;
            }
            saved[i] = state.top;
            state.top = bound_in_place;
            state.current = &values[i];
        }
        return true;
    }
    // Before end_call. The outer bindings are found again by index: the entries' buffer may
    // have moved while the call made bindings of its own (its other names are bound as usual).
    void unbind_in_place(const Symbol* names, const std::uint32_t* saved, std::size_t count) noexcept {
        for (std::size_t i = 0; i < count; ++i) uncover(symbols_[names[i]], saved[i]);
    }

    // The slot that a read of `name` returns and a set of `name` would overwrite, when
    // these are one and the same (else null). An in-place update empties it before changing
    // a payload it shares, so the change does not have to copy. For a covered name; valid
    // like get().
    [[nodiscard]] Value* update_slot(Symbol name) noexcept {
        assert(name < symbol_count_);
        SymbolState& state = symbols_[name];
        if (frame_start_ == no_binding || state.declared_global) {
            // The write goes to the global, which is also what a read sees unless a call hides it.
            if (state.top != no_binding) return nullptr;
            state.global_bound = true;  // the caller writes through the slot
            return &state.global;
        }
        if (state.top != no_binding && state.top >= frame_start_) return state.current;
        return nullptr;
    }

    // Changes whenever a slot that update_slot gave may have moved or stopped being where a
    // write of its name goes: the tables grew, a name was declared global, or bindings were
    // dropped wholesale. A caller that keeps a slot across statements (a loop's variable)
    // asks update_slot again only when this has changed. Bindings that calls make and undo
    // leave it alone: they never move or replace the slots of the call running the loop.
    [[nodiscard]] std::uint32_t slot_epoch() const noexcept { return slot_epoch_; }

    // Destroys the globals, then every remaining call scope (interpreter teardown order).
    // The set of names declared global goes with the Environment itself.
    void clear() noexcept;

private:
    static constexpr std::uint32_t no_binding = UINT32_MAX;
    // The top of a name bound in place: above every entry index, so "bound by the current
    // call" holds for it (as it should) with no test of its own.
    static constexpr std::uint32_t bound_in_place = UINT32_MAX - 1;

    struct SymbolState {
        // What a read finds: the top entry's value, else `global`. Kept in step with `top`
        // so that a read is one load, not a test and an index.
        Value* current = &global;
        Value global;                       // Null when unbound: the two read the same
        std::uint32_t top = no_binding;     // innermost call binding, index into bindings_
        bool declared_global = false;       // in the set of global names (never removed)
        bool global_bound = false;          // the global slot has been written

        SymbolState() = default;
        // Moved when the table grows: a read of an unbound-in-calls name follows the global.
        SymbolState(SymbolState&& other) noexcept
            : current(other.current == &other.global ? &global : other.current), global(std::move(other.global)),
              top(other.top), declared_global(other.declared_global), global_bound(other.global_bound) {}
        SymbolState(const SymbolState&) = delete;
        SymbolState& operator=(const SymbolState&) = delete;
        SymbolState& operator=(SymbolState&&) = delete;
    };
    struct Binding {
        Value value;
        Symbol name;
        std::uint32_t shadowed;             // the entry this one hides, or no_binding
    };

    void set_slow(Symbol name, Value value);
    // The write rule: the global when no call is active or the name was declared global;
    // else the current call's own binding, made if the call has none yet (it then hides
    // whatever outer calls and the globals bind).
    void bind(SymbolState& state, Symbol name, Value value) {
        if (frame_start_ == no_binding || state.declared_global) {
            state.global = std::move(value);
            state.global_bound = true;
            return;
        }
        if (state.top != no_binding && state.top >= frame_start_) {
            *state.current = std::move(value);  // the call's own entry
            return;
        }
        if (binding_count_ == binding_capacity_) grow_bindings(1);
        ::new (static_cast<void*>(bindings_ + binding_count_)) Binding{std::move(value), name, state.top};
        state.current = &bindings_[binding_count_].value;
        state.top = binding_count_++;
    }
    // The entry `shadowed` (or the global) is what a read of the state's name finds again.
    void uncover(SymbolState& state, std::uint32_t shadowed) noexcept {
        state.top = shadowed;
        state.current = shadowed == no_binding ? &state.global : &bindings_[shadowed].value;
    }
    [[gnu::always_inline]] void bind_each(const Symbol* names, Value* values, std::size_t count) {
        if (binding_capacity_ - binding_count_ < count) grow_bindings(count);
        // The count of entries is kept in a local for the loop, so that it stays in a register
        // rather than being read again after every entry written.
        const std::uint32_t start = frame_start_;
        std::uint32_t made = binding_count_;
        for (std::size_t i = 0; i < count; ++i) {
            const Symbol name = names[i];
            assert(name < symbol_count_);
            SymbolState& state = symbols_[name];
            // The name's top entry lies in this call's run when the name was a parameter already.
            const bool repeated = state.top - start < made - start;
            if (state.declared_global || repeated) [[unlikely]] {
                // A global, or a repeated parameter name: bind() adds no entry for either.
                binding_count_ = made;
                bind(state, name, std::move(values[i]));
                continue;
            }
            ::new (static_cast<void*>(bindings_ + made)) Binding{std::move(values[i]), name, state.top};
            state.current = &bindings_[made].value;
            state.top = made++;
        }
        binding_count_ = made;
    }
    // Symbol ids are dense but the table of symbols grows while an interactive session
    // parses new entries, so the per-symbol table grows on demand.
    SymbolState& state_for(Symbol name) {
        cover(name);
        return symbols_[name];
    }
    void grow_symbols(Symbol name);
    void grow_bindings(std::size_t more);  // room for `more` entries beyond the current ones
    void release_bindings() noexcept;      // destroys every entry and frees the buffer

    std::vector<SymbolState> symbols_;
    std::size_t symbol_count_ = 0;          // symbols_.size(), kept to spare a division
    Binding* bindings_ = nullptr;           // binding_count_ entries made, room for binding_capacity_
    std::uint32_t binding_count_ = 0;
    std::uint32_t binding_capacity_ = 0;
    // Where the innermost call's run of bindings_ begins; no_binding at top level, so that
    // "the top entry belongs to the current call" is false there without another test.
    std::uint32_t frame_start_ = no_binding;
    std::uint32_t call_depth_ = 0;          // calls active now
    std::uint32_t slot_epoch_ = 0;          // see slot_epoch()
};

}  // namespace kovrel
