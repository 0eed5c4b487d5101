// Call dispatch: the built-in a call names (fixed when it was lowered, so a script cannot
// shadow it), then the user function bound to the callee's name, then the extension of that
// name when the name is bound to nothing, else Null.
#include "interpreter/call.h"

#include <memory>
#include <span>
#include <vector>

#include "interpreter/interpreter.h"

namespace kovrel {

namespace {

// Evaluated arguments of a user-function call. Most calls pass a few: those stay on the
// host stack, constructed only as they are evaluated.
class ArgumentValues {
public:
    explicit ArgumentValues(std::size_t count) {
        if (count > inline_capacity) {
            heap_.reserve(count);
            values_ = heap_.data();
        }
    }
    ~ArgumentValues() {
        if (values_ == inline_values()) std::destroy_n(values_, size_);
    }
    ArgumentValues(const ArgumentValues&) = delete;
    ArgumentValues& operator=(const ArgumentValues&) = delete;

    void push(Value value) {
        if (values_ == inline_values())
            std::construct_at(values_ + size_, std::move(value));
        else
            heap_.push_back(std::move(value));
        ++size_;
    }
    std::span<Value> span() noexcept { return {values_, size_}; }

private:
    static constexpr std::size_t inline_capacity = 6;
    Value* inline_values() noexcept { return reinterpret_cast<Value*>(storage_); }

    alignas(Value) unsigned char storage_[inline_capacity * sizeof(Value)];
    Value* values_ = inline_values();
    std::size_t size_ = 0;
    std::vector<Value> heap_;
};

Value call_user_function(Interpreter& interp, const Value& function, const exec::ExprList& args) {
    ArgumentValues values(args.size());
    for (const exec::Expr* arg : args) values.push(interp.evaluate(*arg));
    return interp.call_function(function.as_function(), values.span());
}

}  // namespace

Value call_named(Interpreter& interp, const exec::Call& call) {
    if (call.builtin() != nullptr) return call_library(interp, *call.library, call.args);
    // Our own reference keeps the body alive even if the call rebinds the name.
    const Value function = interp.lookup_variable(call.callee);
    if (!function.is(ValueKind::Function)) return call_unbound(interp, call);
    return call_user_function(interp, function, call.args);
}

Value call_unbound(Interpreter& interp, const exec::Call& call) {
    if (call.extension() == nullptr || interp.env.is_bound(call.callee)) return Value();
    return call_library(interp, *call.library, call.args);
}

}  // namespace kovrel
