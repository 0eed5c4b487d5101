// Collection built-ins: len, push, pop, reverse.
//
// Arguments arrive as values of their own, so push and reverse may change the array they
// were given: array_mut() clones it first only when something else still holds it. When
// the interpreter lets go of the variable's reference for `a = push(a, x)`, the array is
// held by the argument alone and grows in place, amortised O(1) per push.
#include <algorithm>

#include "builtins/builtins.h"
#include "interpreter/dict.h"

namespace kovrel {

Value builtin_len(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    switch (value.kind()) {
        case ValueKind::String:
            return Value::integer(static_cast<std::int64_t>(value.as_string().size()));
        case ValueKind::Array:
            return Value::integer(static_cast<std::int64_t>(value.as_array().size()));
        case ValueKind::Dict:
            return Value::integer(static_cast<std::int64_t>(value.as_dict().size()));
        case ValueKind::Integer:
        case ValueKind::Float:
        case ValueKind::Boolean:
        case ValueKind::Function:
        case ValueKind::Rect:
        case ValueKind::Color:
        case ValueKind::Circle:
        case ValueKind::Triangle:
        case ValueKind::Null:
        case ValueKind::Error:
            return Value::null();
    }
    return Value::null();
}

Value builtin_push(Interpreter& interp, const Args& args) {
    Value array = interp.evaluate(*args[0]);
    if (!array.is(ValueKind::Array)) return Value::null();  // the element is never evaluated
    Value element = interp.evaluate(*args[1]);
    array.array_mut().push_back(std::move(element));
    return array;
}

Value builtin_pop(Interpreter& interp, const Args& args) {
    const Value array = interp.evaluate(*args[0]);
    if (!array.is(ValueKind::Array) || array.as_array().empty()) return Value::null();
    // The shortened array would be thrown away, so only the last element is needed.
    return array.as_array().back();
}

Value builtin_reverse(Interpreter& interp, const Args& args) {
    Value array = interp.evaluate(*args[0]);
    if (!array.is(ValueKind::Array)) return Value::null();
    std::vector<Value>& items = array.array_mut();
    std::reverse(items.begin(), items.end());
    return array;
}

}  // namespace kovrel
