// Number built-ins: abs, sqrt, pow, floor, ceil, round, min, max.
//
// Any argument that is not a number (a Boolean included) gives Null. Results converted to
// an Integer saturate at the 64-bit limits with NaN giving 0, through to_int_arg, so no
// float-to-integer conversion here can be out of range.
#include <cmath>
#include <cstdint>
#include <optional>

#include "builtins/builtins.h"

namespace kovrel {

namespace {

Value rounded_to_integer(Interpreter& interp, const Args& args, double (*rounding)(double)) {
    const auto x = to_float_arg(interp.evaluate(*args[0]));
    if (!x) return Value::null();
    return Value::integer(*to_int_arg(Value::floating(rounding(*x))));
}

// min and max: every argument is evaluated; non-numbers are skipped. `replaces` decides
// whether a later number takes the place of the current one, which fixes what happens
// with NaN and with 0.0 against -0.0.
Value select_number(Interpreter& interp, const Args& args, bool (*replaces)(double current, double next)) {
    std::optional<double> current;
    for (const auto& arg : args) {
        const auto x = to_float_arg(interp.evaluate(*arg));
        if (!x) continue;
        if (!current || replaces(*current, *x)) current = *x;
    }
    if (!current) return Value::null();
    return Value::floating(*current);
}

}  // namespace

Value builtin_abs(Interpreter& interp, const Args& args) {
    const Value value = interp.evaluate(*args[0]);
    if (value.is(ValueKind::Integer)) {
        const std::int64_t n = value.as_integer();
        if (n >= 0) return value;
        // Negated through unsigned arithmetic: the smallest integer stays itself.
        return Value::integer(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(n)));
    }
    if (value.is(ValueKind::Float)) return Value::floating(std::fabs(value.as_float()));
    return Value::null();
}

Value builtin_sqrt(Interpreter& interp, const Args& args) {
    const auto x = to_float_arg(interp.evaluate(*args[0]));
    if (!x) return Value::null();
    return Value::floating(std::sqrt(*x));
}

Value builtin_pow(Interpreter& interp, const Args& args) {
    const Value base = interp.evaluate(*args[0]);
    const Value exponent = interp.evaluate(*args[1]);
    const auto b = to_float_arg(base);
    const auto e = to_float_arg(exponent);
    if (!b || !e) return Value::null();
    return Value::floating(std::pow(*b, *e));
}

Value builtin_floor(Interpreter& interp, const Args& args) {
    return rounded_to_integer(interp, args, [](double x) { return std::floor(x); });
}

Value builtin_ceil(Interpreter& interp, const Args& args) {
    return rounded_to_integer(interp, args, [](double x) { return std::ceil(x); });
}

Value builtin_round(Interpreter& interp, const Args& args) {
    // std::round: halves away from zero.
    return rounded_to_integer(interp, args, [](double x) { return std::round(x); });
}

Value builtin_min(Interpreter& interp, const Args& args) {
    // Only a strictly smaller number replaces: a NaN never does, and of 0.0 and -0.0 the
    // earlier stays.
    return select_number(interp, args, [](double current, double next) { return next < current; });
}

Value builtin_max(Interpreter& interp, const Args& args) {
    // Replaced unless strictly greater: a NaN always replaces and is always replaced, and
    // of 0.0 and -0.0 the later wins.
    return select_number(interp, args, [](double current, double next) { return !(current > next); });
}

}  // namespace kovrel
