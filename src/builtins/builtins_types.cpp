// Type built-ins: typeof and the four type tests. The tests accept every kind and never
// fail; with no argument they answer false.
#include <array>
#include <cstddef>
#include <string>

#include "builtins/builtins.h"

namespace kovrel {

namespace {

constexpr std::size_t kind_count = static_cast<std::size_t>(ValueKind::Error) + 1;

Value test_first_argument(Interpreter& interp, const Args& args, bool (*test)(const Value&)) {
    if (args.empty()) return Value::boolean(false);
    const Value value = interp.evaluate(*args[0]);
    return Value::boolean(test(value));
}

}  // namespace

Value builtin_typeof(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    // One shared String per kind: `typeof(x) == "number"` in a loop allocates nothing.
    // Per thread, because reference counts are not atomic.
    thread_local std::array<Value, kind_count> names;
    Value& name = names[static_cast<std::size_t>(value.kind())];
    if (name.is_null()) name = Value::string(std::string(type_name(value.kind())));
    return name;
}

Value builtin_is_number(Interpreter& interp, const Args& args) {
    return test_first_argument(interp, args, [](const Value& v) { return v.is_number(); });
}

Value builtin_is_string(Interpreter& interp, const Args& args) {
    return test_first_argument(interp, args, [](const Value& v) { return v.is(ValueKind::String); });
}

Value builtin_is_array(Interpreter& interp, const Args& args) {
    return test_first_argument(interp, args, [](const Value& v) { return v.is(ValueKind::Array); });
}

Value builtin_is_dict(Interpreter& interp, const Args& args) {
    return test_first_argument(interp, args, [](const Value& v) { return v.is(ValueKind::Dict); });
}

}  // namespace kovrel
