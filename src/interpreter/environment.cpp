#include "interpreter/environment.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace kovrel {

void Environment::grow_symbols(Symbol name) {
    // Room for every symbol interned so far, so growth is rare even in a long session.
    symbols_.resize(std::max(static_cast<std::size_t>(name) + 1, symbol_count()));
    symbol_count_ = symbols_.size();
    ++slot_epoch_;
}

void Environment::grow_bindings(std::size_t more) {
    // Entry indices are 32-bit; the call depth limit keeps the count far below that.
    const std::size_t wanted = std::max<std::size_t>({binding_count_ + more, std::size_t{binding_capacity_} * 2, 64});
    if (wanted > UINT32_MAX) throw std::bad_alloc();
    std::allocator<Binding> allocator;
    Binding* grown = allocator.allocate(wanted);  // the only step that may fail: nothing changed yet
    for (std::uint32_t i = 0; i < binding_count_; ++i) {
        ::new (static_cast<void*>(grown + i)) Binding{std::move(bindings_[i].value), bindings_[i].name, bindings_[i].shadowed};
        bindings_[i].~Binding();
    }
    if (bindings_ != nullptr) allocator.deallocate(bindings_, binding_capacity_);
    bindings_ = grown;
    // Reads of names bound in calls follow their top entries to the new buffer.
    for (std::uint32_t i = 0; i < binding_count_; ++i) {
        SymbolState& state = symbols_[bindings_[i].name];
        if (state.top == i) state.current = &bindings_[i].value;
    }
    binding_capacity_ = static_cast<std::uint32_t>(wanted);
    ++slot_epoch_;
}

void Environment::release_bindings() noexcept {
    for (std::uint32_t i = binding_count_; i > 0; --i) bindings_[i - 1].~Binding();
    binding_count_ = 0;
    if (bindings_ != nullptr) std::allocator<Binding>().deallocate(bindings_, binding_capacity_);
    bindings_ = nullptr;
    binding_capacity_ = 0;
}

void Environment::set_slow(Symbol name, Value value) {
    SymbolState& state = state_for(name);
    bind(state, name, std::move(value));
}

void Environment::declare_global(Symbol name) {
    state_for(name).declared_global = true;
    ++slot_epoch_;
}

void Environment::clear() noexcept {
    for (SymbolState& state : symbols_) {
        state.global = Value();
        state.global_bound = false;
    }
    end_all_calls();
}

void Environment::end_all_calls() noexcept {
    for (std::uint32_t i = binding_count_; i > 0; --i) {
        Binding& binding = bindings_[i - 1];
        uncover(symbols_[binding.name], binding.shadowed);
        binding.~Binding();
    }
    binding_count_ = 0;
    frame_start_ = no_binding;
    call_depth_ = 0;
    ++slot_epoch_;
}

}  // namespace kovrel
