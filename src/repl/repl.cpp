#include "repl/repl.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/builtin_table.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "repl/interrupt_handler.h"
#include "repl/line_reader.h"
#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/output.h"
#include "support/unicode.h"
#include "support/warnings.h"

namespace kovrel {

namespace {

const std::string first_prompt = ">>> ";
const std::string continuation_prompt = "... ";

// The lines of the entry being typed, and its open brackets. Every character counts, also
// inside string literals and comments: the loop does not scan tokens, so `print("(")` waits
// for more lines.
class PendingEntry {
public:
    void add_line(std::string_view line) {
        for (char c : line) {
            switch (c) {
                case '(': case '[': ++open_parens_; break;
                case ')': case ']': --open_parens_; break;
                case '{': ++open_braces_; break;
                case '}': --open_braces_; break;
                default: break;
            }
        }
        text_.append(line);
        text_.push_back('\n');
        ++lines_;
    }

    // A surplus closing bracket makes the entry complete at once; the parser deals with it.
    bool complete() const { return open_parens_ <= 0 && open_braces_ <= 0; }
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    std::uint64_t lines() const { return lines_; }

    void clear() {
        text_.clear();
        open_parens_ = 0;
        open_braces_ = 0;
        lines_ = 0;
    }

    // Clears and gives the text's memory back: after an entry outgrew the budget, keeping
    // its capacity would leave the next entries no room.
    void drop() {
        std::string().swap(text_);
        open_parens_ = 0;
        open_braces_ = 0;
        lines_ = 0;
    }

private:
    std::string text_;
    // 64 bits: a line of billions of brackets must not overflow.
    std::int64_t open_parens_ = 0;
    std::int64_t open_braces_ = 0;
    std::uint64_t lines_ = 0;
};

void report_abandoned(std::string_view message) {
    std::string line = "Error: ";
    line.append(message);
    err_line(line);
}

// Tokenizes, parses and runs one complete entry. Exhausted resources and interrupts abandon
// the rest of the entry with one line on standard error; the interpreter keeps everything
// done before that and stays usable. Control flags (a top-level return, break or continue)
// are left as they are, for later statements and entries to act on.
// `lines_before`: the lines of the session's earlier entries, so that positions (kept by
// functions the entry defines, for warnings in later entries) are lines of the session.
void run_entry(Interpreter& interpreter, const std::string& text, WarningLog* warnings, std::uint64_t lines_before) {
    try {
        std::vector<SourcePos> positions;
        std::vector<SourcePos>* wanted = warnings != nullptr ? &positions : nullptr;
        std::vector<Token> tokens = tokenize(text, wanted);
        for (SourcePos& at : positions) {
            const std::uint64_t line = at.line + lines_before;
            at.line = line < UINT32_MAX ? static_cast<std::uint32_t>(line) : UINT32_MAX;
        }
        StmtList statements = parse_program(tokens, wanted, warnings);
        run_entry(interpreter, std::move(statements));
        // Released by now: the parsed and the lowered statements; here, the tokens.
        // Functions defined by the entry hold their own lowered bodies.
        return;
    } catch (const FatalError& error) {
        report_abandoned(error.what());
    } catch (const std::bad_alloc&) {
        report_abandoned("out of memory");
    } catch (const std::length_error&) {
        report_abandoned("out of memory");
    }
    // An exception may have left user-function calls open: the next entry starts at the top
    // level again.
    interpreter.env.end_all_calls();
}

void interactive_loop(LineReader& reader, WarningLog* warnings) {
    Interpreter interpreter(standard_library());
    interpreter.warnings = warnings;
    PendingEntry entry;
    // Lines of the entries run so far: a warning's line counts over the whole session.
    std::uint64_t session_lines = 0;
    std::string line;
    for (;;) {
        // A Ctrl-C that came after the last entry finished has nothing left to stop.
        interrupt_requested.store(false);
        LineStatus status = LineStatus::End;
        try {
            status = reader.read_line(entry.complete() ? first_prompt : continuation_prompt, line);
        } catch (const FatalError& error) {
            // A line too long to hold: it is skipped, and with it the entry it belonged to.
            report_abandoned(error.what());
            entry.drop();
            continue;
        }
        switch (status) {
            case LineStatus::End:
                return;
            case LineStatus::Interrupted:
                // Ctrl-C at a prompt drops what was typed so far and starts afresh.
                out_write("\n");
                entry.clear();
                continue;
            case LineStatus::Line:
                break;
        }
        // A line that is not UTF-8 (binary input) is dropped like a blank one: the lexer and
        // the built-ins rely on valid text.
        if (!is_valid_utf8(line)) continue;
        std::string_view trimmed = trim_white_space(line);
        if (trimmed.empty()) continue;
        if (trimmed == "exit" || trimmed == "quit") {
            out_write("Goodbye!\n");
            return;
        }
        try {
            reader.remember(trimmed);
            entry.add_line(trimmed);
        } catch (const std::bad_alloc&) {
            // An unfinished entry that outgrew memory is dropped like an entry that ran out
            // while running; the lines after it are read as new entries.
            report_abandoned("out of memory");
            entry.drop();
            std::string().swap(line);
            continue;
        } catch (const std::length_error&) {
            report_abandoned("out of memory");
            entry.drop();
            std::string().swap(line);
            continue;
        }
        if (!entry.complete()) continue;
        const std::uint64_t lines_before = session_lines;
        session_lines += entry.lines();
        run_entry(interpreter, entry.text(), warnings, lines_before);
        entry.clear();
    }
}

}  // namespace

void run_repl(bool warn) {
    out_write("Welcome to Kovrel Interactive REPL!\n");
    out_write("Type 'exit' to quit.\n");
    out_write("\n");
    InterruptHandlerScope interrupt_handler;
    LineReader reader;
    std::optional<WarningLog> warnings;
    if (warn) warnings.emplace("<stdin>");
    interactive_loop(reader, warnings ? &*warnings : nullptr);
    if (warnings) warnings->finish();
}

}  // namespace kovrel
