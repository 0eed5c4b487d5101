#include "interpreter/environment.h"

#include <algorithm>

namespace kovrel {

constinit const Value Environment::unbound_;

void Environment::grow_symbols(Symbol name) {
    // Room for every symbol interned so far, so growth is rare even in a long session.
    symbols_.resize(std::max(static_cast<std::size_t>(name) + 1, symbol_count()));
    symbol_count_ = symbols_.size();
}

void Environment::grow_bindings(std::size_t more) {
    bindings_.reserve(std::max(bindings_.size() + more, bindings_.capacity() * 2));
}

void Environment::set_slow(Symbol name, Value value) {
    SymbolState& state = state_for(name);
    bind(state, name, std::move(value));
}

void Environment::declare_global(Symbol name) { state_for(name).declared_global = true; }

void Environment::clear() noexcept {
    for (SymbolState& state : symbols_) {
        state.global = Value();
        state.global_bound = false;
    }
    while (!frames_.empty()) pop_call();
    bindings_.clear();
}

}  // namespace kovrel
