// Console built-ins: print and input.
#include <string>

#include "builtins/builtins.h"
#include "support/stdin_lines.h"
#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/output.h"
#include "support/unicode.h"

namespace kovrel {

Value builtin_print(Interpreter& interp, const Args& args) {
    std::string text;
    if (args.size() == 1) {
        append_display_string(text, interp.evaluate(*args[0]));
        text.push_back('\n');
    } else if (!args.empty()) {
        // Every argument is evaluated before anything is written: an argument that prints
        // shows its output first.
        std::vector<Value> values;
        values.reserve(args.size());
        for (const exec::Expr* arg : args) values.push_back(interp.evaluate(*arg));
        for (const Value& value : values) {
            append_display_string(text, value);
            text.push_back('\n');
        }
    }
    if (!text.empty()) out_write(text);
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
