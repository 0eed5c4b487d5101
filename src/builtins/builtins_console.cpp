// Console built-ins: print and input.
#include <optional>
#include <string>
#include <string_view>

#include "builtins/builtins.h"
#include "support/stdin_lines.h"
#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/output.h"
#include "support/unicode.h"

namespace kovrel {

namespace {
// A value's display text and a line feed. Strings and Integers, what scripts print most,
// go straight into the output buffer.
void print_line(const Value& value) {
    IntegerDigits room;
    if (const std::optional<std::string_view> text = direct_display_text(value, room)) {
        out_write_line(*text);
        return;
    }
    std::string text;
    append_display_string(text, value);
    out_write_line(text);
}
}  // namespace

Value builtin_print(Interpreter& interp, const Args& args) {
    if (args.size() == 1) {
        print_line(interp.evaluate(*args[0]));
    } else if (!args.empty()) {
        // Every argument is evaluated before anything is written: an argument that prints
        // shows its output first.
        std::vector<Value> values;
        values.reserve(args.size());
        for (const exec::Expr* arg : args) values.push_back(interp.evaluate(*arg));
        for (const Value& value : values) print_line(value);
    }
    return Value();
}

Value builtin_input(Interpreter& interp, const Args& args) {
    const Value prompt = interp.evaluate(*args[0]);
    out_write(display_string(prompt));
    out_flush();
    std::string line;
    switch (read_stdin_line(line)) {
        case LineStatus::Line: break;
        case LineStatus::End: return Value::string(std::string());
        case LineStatus::Interrupted:
            interrupt_requested.store(false);
            throw FatalError("interrupted");
    }
    if (!is_valid_utf8(line)) return Value::string(std::string());
    return Value::string(std::string(trim_white_space(line)));
}

}  // namespace kovrel
