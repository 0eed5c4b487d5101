// Statement execution. return/break/continue are marks in the interpreter's control state;
// every statement list checks them after each statement, and only the places listed with
// each statement below clear them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/element_store.h"
#include "interpreter/fast_arithmetic.h"
#include "interpreter/interpreter.h"
#include "interpreter/number_conversion.h"
#include "interpreter/value_display.h"
#include "interpreter/while_rule.h"

namespace kovrel {

namespace {

bool is_variable(const exec::Expr& expr, Symbol name) {
    return expr.kind == ExprKind::Variable && expr.as<exec::Variable>().name == name;
}

// The binary operator behind a compound assignment; Eof (no operator, so Null) otherwise.
TokenKind operator_of_compound(TokenKind compound) {
    if (compound == TokenKind::PlusEq) return TokenKind::Plus;
    if (compound == TokenKind::MinusEq) return TokenKind::Minus;
    if (compound == TokenKind::StarEq) return TokenKind::Star;
    if (compound == TokenKind::SlashEq) return TokenKind::Slash;
    return TokenKind::Eof;
}

// The update in place that `name = call` may make (library.h): that of the call's built-in,
// or of its extension while the callee is bound to nothing (asked before any argument runs,
// as for every extension call), when the call passes the variable itself first and every
// argument the update uses.
InPlaceUpdate in_place_update(const exec::Call& call, Symbol name, const Environment& env) {
    const LibraryFunction* function = call.builtin();
    if (function == nullptr && call.extension() != nullptr && !env.is_bound(call.callee)) function = call.extension();
    if (function == nullptr || call.args.empty() || !is_variable(*call.args[0], name)) return InPlaceUpdate::None;
    std::size_t used = 0;
    switch (function->in_place) {
        case InPlaceUpdate::None: return InPlaceUpdate::None;
        case InPlaceUpdate::AppendElement: used = 2; break;
        case InPlaceUpdate::AppendText: used = 1; break;
        case InPlaceUpdate::StoreElement: used = 3; break;
    }
    if (call.args.size() < used || call.args.size() < function->min_args) return InPlaceUpdate::None;
    return function->in_place;
}

// Drops a variable's reference to the payload that `value` also holds, so that an update in
// place finds it unshared, and runs the update. Should the update run out of memory, the
// value goes back into the variable: an abandoned interactive entry leaves the variable as
// it was. (std::string::append and std::vector::push_back change nothing when they throw.)
template <class Update>
void update_unshared(Value* slot, Value& value, Update&& update) {
    const bool taken = slot != nullptr && slot->shares_payload_with(value);
    if (taken) *slot = Value();
    try {
        update();
    } catch (...) {
        if (taken) *slot = std::move(value);
        throw;
    }
}

}  // namespace

// `name = value`. `name = name + e` and the library's updates in place (`name = f(name, ...)`
// for a function that offers one: push, concat, set) change the variable where it lies when
// it alone holds the payload. Everything is evaluated in the usual order first; only then is
// the variable's own reference dropped (it is about to be overwritten anyway), so the change
// finds the payload unshared and does not copy it.
void Interpreter::execute_assign(Symbol name, const exec::Expr& value) {
    if (value.kind == ExprKind::Call) {
        const auto& call = value.as<exec::Call>();
        const InPlaceUpdate update = in_place_update(call, name, env);
        if (update == InPlaceUpdate::StoreElement) {
            Value container = evaluate(*call.args[0]);
            const Value key = evaluate(*call.args[1]);
            Value element = evaluate(*call.args[2]);
            store_into_variable(name, std::move(container), key, std::move(element));
            return;
        }
        if (update == InPlaceUpdate::AppendElement) {
            Value array = evaluate(*call.args[0]);
            if (!array.is(ValueKind::Array)) {
                set_variable(name, Value());  // not an array: Null, element not evaluated
                return;
            }
            Value element = evaluate(*call.args[1]);
            update_unshared(env.update_slot(name), array,
                            [&] { array.array_mut().push_back(std::move(element)); });
            set_variable(name, std::move(array));
            return;
        }
        if (update == InPlaceUpdate::AppendText) {
            std::vector<Value> values;
            values.reserve(call.args.size());
            for (const exec::Expr* arg : call.args) values.push_back(evaluate(*arg));
            if (!values[0].is(ValueKind::String)) {
                set_variable(name, concat_values(std::move(values)));
                return;
            }
            Value text = std::move(values[0]);
            update_unshared(env.update_slot(name), text, [&] {
                const std::size_t original_size = text.as_string().size();
                try {
                    for (std::size_t i = 1; i < values.size(); ++i) append_display_string(text, values[i]);
                } catch (...) {
                    text.truncate_string(original_size);  // the variable gets its old text back
                    throw;
                }
            });
            set_variable(name, std::move(text));
            return;
        }
    } else if (value.kind == ExprKind::Binary) {
        const auto& binary = value.as<exec::Binary>();
        // Reading the variable's kind first is unobservable: the left operand is a plain read.
        if (binary.op == TokenKind::Plus && is_variable(*binary.left, name) && env.get(name).is(ValueKind::String)) {
            Value left = evaluate(*binary.left);
            const Value right = evaluate(*binary.right);
            if (left.is(ValueKind::String) && right.is(ValueKind::String)) {
                update_unshared(env.update_slot(name), left,
                                [&] { left.append_to_string(right.as_string()); });
                set_variable(name, std::move(left));
            } else {
                set_variable(name, apply_binary_fast(left, TokenKind::Plus, right));
            }
            return;
        }
    }
    set_variable(name, evaluate(value));
}

// The end of `name = set(name, key, element)` with its operands evaluated (`container` is
// what the variable held): Null when `set` does not apply, else the element stored where the
// variable's container lies.
void Interpreter::store_into_variable(Symbol name, Value container, const Value& key, Value element) {
    if (!accepts_element(container, key)) {
        set_variable(name, Value());
        return;
    }
    update_unshared(env.update_slot(name), container, [&] { store_element(container, key, std::move(element)); });
    set_variable(name, std::move(container));
}

void Interpreter::execute_compound_assign(const exec::CompoundAssign& stmt) {
    Value current = lookup_variable(stmt.name);
    const Value right = evaluate(*stmt.value);
    const TokenKind op = operator_of_compound(stmt.op);
    // `s += t` on strings appends in place, as `s = s + t` does.
    if (op == TokenKind::Plus && current.is(ValueKind::String) && right.is(ValueKind::String)) {
        update_unshared(env.update_slot(stmt.name), current,
                        [&] { current.append_to_string(right.as_string()); });
        set_variable(stmt.name, std::move(current));
        return;
    }
    set_variable(stmt.name, apply_binary_fast(current, op, right));
}

void Interpreter::execute_while(const exec::While& stmt) {
    run_while(*this, stmt.body, [&] { return stmt.test(*this, *stmt.condition); });
}

void Interpreter::execute_for(const exec::For& stmt) {
    if (stmt.iterable->kind == ExprKind::Range && for_over_range(stmt)) return;
    Value items = evaluate(*stmt.iterable);
    if (!items.is(ValueKind::Array)) return;  // nothing iterated, flags untouched
    iterate(stmt.variable, stmt.body, std::move(items));
}

// A loop over `a..b` walks the integers without building the array: the same bindings in
// the same order, without the memory. Returns false when the bounds give no array.
bool Interpreter::for_over_range(const exec::For& stmt) {
    const auto& range = stmt.iterable->as<exec::Range>();
    const Value start_value = evaluate(*range.start);
    const Value end_value = evaluate(*range.end);
    const auto start = to_int_arg(start_value);
    const auto end = to_int_arg(end_value);
    if (!start || !end) return true;  // Null: no loop at all, flags untouched
    // After the first iteration the variable usually still holds the last number where it
    // is both read and written: only the number changes. That slot is looked up again only
    // when the environment says it may have moved (Environment::slot_epoch).
    // A body of one statement (the usual inner loop) runs it directly, without the walk.
    if (stmt.body.size() == 1)
        count_over_range<true>(stmt, *start, *end);
    else
        count_over_range<false>(stmt, *start, *end);
    return true;
}

template <bool OneStatement>
void Interpreter::count_over_range(const exec::For& stmt, std::int64_t start, std::int64_t end) {
    Value* slot = nullptr;
    std::uint32_t slot_epoch = 0;
    const exec::StmtList body = stmt.body;  // in registers, not read through `stmt` each time
    for (std::int64_t i = start; i < end; ++i) {
        tick();
        if (slot == nullptr || slot_epoch != env.slot_epoch()) {
            slot = env.update_slot(stmt.variable);
            slot_epoch = env.slot_epoch();
        }
        if (slot != nullptr && slot->is(ValueKind::Integer)) {
            slot->replace_integer(i);
        } else {
            set_variable(stmt.variable, Value::integer(i));
            slot = nullptr;
        }
        if constexpr (OneStatement)
            execute(*body.front());
        else
            run_block(body);
        if (loop_iteration_ends_loop()) break;
    }
    end_loop();
}

void Interpreter::iterate(Symbol variable, exec::StmtList body, Value items) {
    // `items` is this loop's own value: rebinding the variable cannot change what is walked.
    const std::size_t count = items.as_array().size();
    const bool sole_owner = items.payload_refs() == 1;
    for (std::size_t i = 0; i < count; ++i) {
        tick();
        if (sole_owner)
            set_variable(variable, std::move(items.array_mut()[i]));
        else
            set_variable(variable, items.as_array()[i]);
        run_block(body);
        if (loop_iteration_ends_loop()) break;
    }
    end_loop();
}

void Interpreter::execute_match(const exec::Match& stmt) {
    const Value subject = evaluate(*stmt.subject);
    for (const exec::MatchArm& arm : stmt.arms) {
        bool chosen = true;
        if (arm.pattern) {
            const Value pattern = evaluate(*arm.pattern);
            chosen = match_equal(subject, pattern);
        }
        if (chosen) {
            run_block(arm.body);
            return;
        }
    }
}

void Interpreter::execute_try(const exec::Try& stmt) {
    run_block(stmt.body);
    if (!return_pending() || !return_value.is(ValueKind::Error)) return;
    const Value error = take_return();
    set_variable(stmt.catch_name, Value::string(error.as_string()));
    run_block(stmt.handler);
}

}  // namespace kovrel
