// Random built-ins: random and random_range, both drawing from this thread's random source.
#include "builtins/builtins.h"
#include "support/random_source.h"

namespace kovrel {

Value builtin_random(Interpreter&, const Args&) {
    return Value::floating(unit_interval_from_word(next_random_word()));
}

Value builtin_random_range(Interpreter& interp, const Args& args) {
    const Value low_value = interp.evaluate(*args[0]);
    const Value high_value = interp.evaluate(*args[1]);
    const auto low = to_int_arg(low_value);
    const auto high = to_int_arg(high_value);
    if (!low || !high) return Value::null();
    return Value::integer(random_range_from_word(*low, *high, next_random_word()));
}

}  // namespace kovrel
