// Call dispatch: built-ins first (resolved by the parser, so a script cannot shadow them),
// then the user function bound to the callee's name, then an extension when the name is
// bound to nothing (extensions.h), else Null.
#include "builtins/builtins.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

#include "builtins/extensions.h"

namespace kovrel {

namespace {

struct BuiltinEntry {
    BuiltinFn function;
    int min_args;
};

// Indexed by BuiltinId. The four type tests are listed with one argument: with none they
// answer false without being called (see call_builtin).
constexpr std::array<BuiltinEntry, builtin_count> builtin_table = {{
    {builtin_print, 0},        {builtin_input, 1},
    {builtin_len, 1},          {builtin_push, 2},         {builtin_pop, 1},
    {builtin_reverse, 1},      {builtin_contains, 2},     {builtin_split, 2},
    {builtin_slice, 3},        {builtin_upper, 1},        {builtin_lower, 1},
    {builtin_concat, 0},       {builtin_typeof, 1},       {builtin_is_number, 1},
    {builtin_is_string, 1},    {builtin_is_array, 1},     {builtin_is_dict, 1},
    {builtin_abs, 1},          {builtin_sqrt, 1},         {builtin_pow, 2},
    {builtin_floor, 1},        {builtin_ceil, 1},         {builtin_round, 1},
    {builtin_min, 2},          {builtin_max, 2},          {builtin_random, 0},
    {builtin_random_range, 2}, {builtin_window, 2},       {builtin_present, 0},
    {builtin_is_open, 0},      {builtin_clear, 0},        {builtin_window_width, 0},
    {builtin_window_height, 0}, {builtin_rect, 4},        {builtin_color, 3},
    {builtin_circle, 3},       {builtin_triangle, 6},     {builtin_draw, 2},
    {builtin_fill, 2},
}};
static_assert(builtin_table.size() == static_cast<std::size_t>(BuiltinId::None));

bool is_type_test(BuiltinId id) {
    return id == BuiltinId::IsNumber || id == BuiltinId::IsString || id == BuiltinId::IsArray ||
           id == BuiltinId::IsDict;
}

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

Value call_user_function(Interpreter& interp, const Value& function, const Args& args) {
    ArgumentValues values(args.size());
    for (const exec::Expr* arg : args) values.push(interp.evaluate(*arg));
    return interp.call_function(function.as_function(), values.span());
}

}  // namespace

Value call_builtin(Interpreter& interp, BuiltinId id, const Args& args) {
    const BuiltinEntry& entry = builtin_table[static_cast<std::size_t>(id)];
    if (args.size() < static_cast<std::size_t>(entry.min_args))
        return is_type_test(id) ? Value::boolean(false) : Value();  // nothing evaluated
    return entry.function(interp, args);
}

Value call_named(Interpreter& interp, const exec::Call& call) {
    if (call.builtin != BuiltinId::None) return call_builtin(interp, call.builtin, call.args);
    // Our own reference keeps the body alive even if the call rebinds the name.
    const Value function = interp.lookup_variable(call.callee);
    if (!function.is(ValueKind::Function)) return call_unbound(interp, call.callee, call.args);
    return call_user_function(interp, function, call.args);
}

int builtin_min_args(BuiltinId id) {
    if (id == BuiltinId::None) return 0;
    return builtin_table[static_cast<std::size_t>(id)].min_args;
}

std::int64_t saturating_integer(double f) noexcept {
    if (std::isnan(f)) return 0;
    // 2^63 is exact as a double; anything at or beyond it (either sign) saturates.
    constexpr double limit = 9223372036854775808.0;
    if (f >= limit) return std::numeric_limits<std::int64_t>::max();
    if (f < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

}  // namespace kovrel
