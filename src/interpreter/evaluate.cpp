// The literals that build containers, and ranges. Operands are always evaluated left to right
// and all of them; an operation that does not apply yields Null, never an error.
#include <cstdint>
#include <vector>

#include "interpreter/dict.h"
#include "interpreter/interpreter.h"
#include "interpreter/number_conversion.h"
#include "support/fatal.h"
#include "support/memory_budget.h"

namespace kovrel {

Value Interpreter::evaluate_array(const exec::ArrayLiteral& expr) {
    std::vector<Value> items;
    items.reserve(expr.elements.size());
    for (const exec::Expr* element : expr.elements) items.push_back(evaluate(*element));
    return Value::array(std::move(items));
}

Value Interpreter::evaluate_dict(const exec::DictLiteral& expr) {
    Value dict = Value::dict();
    // Nothing the entries run can reach this new map, so one unshared reference serves all.
    DictMap& map = dict.dict_mut();
    if (expr.distinct_keys) {
        for (const exec::DictEntry& entry : expr.entries) map.insert_new(entry.key, evaluate(*entry.value));
    } else {
        for (const exec::DictEntry& entry : expr.entries) {
            Value value = evaluate(*entry.value);
            map.set(entry.key, std::move(value));
        }
    }
    return dict;
}

Value Interpreter::evaluate_range(const exec::Range& expr) {
    const Value start_value = evaluate(*expr.start);
    const Value end_value = evaluate(*expr.end);
    const auto start = to_int_arg(start_value);
    const auto end = to_int_arg(end_value);
    if (!start || !end) return Value();
    if (*start >= *end) return Value::array();
    const std::uint64_t count = static_cast<std::uint64_t>(*end) - static_cast<std::uint64_t>(*start);
    // Refuse before allocating: a range the budget cannot hold would otherwise only fail
    // (or be killed) after touching gigabytes.
    if (count > SIZE_MAX / sizeof(Value) || !memory_budget_covers(count * sizeof(Value))) throw FatalError("out of memory");
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = *start; i < *end; ++i) items.push_back(Value::integer(i));
    return Value::array(std::move(items));
}

}  // namespace kovrel
