/*
 * Turns the command line into a command and carries it out. parse_command_line fills a CliCommand,
 * and run_command picks help, version, the REPL or run_script from its kind. run_script owns the
 * warning log and turns exhausted resources into an error line, while run_phases inside it checks
 * the file name, reads the text, tokenizes, parses and executes, timing the last three steps. The
 * returned number is the exit status: 0 when the work was completed, 1 when the script could not
 * be read or its run was cut short.
 */
#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "builtins/builtin_table.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "repl/repl.h"
#include "support/fatal.h"
#include "support/output.h"
#include "support/warnings.h"
#include "support/unicode.h"
#include "version.h"

namespace kovrel {

namespace {

constexpr std::string_view help_text =
    "Kovrel - A performant programming language\n"
    "\n"
    "USAGE:\n"
    "    kovrel [OPTIONS] [FILE]\n"
    "\n"
    "OPTIONS:\n"
    "    -h, --help       Print this help message\n"
    "    -v, --version    Print the version\n"
    "    -d, --debug      Enable debug output during execution\n"
    "\n"
    "ARGS:\n"
    "    FILE             Path to a .kv file to execute\n"
    "\n"
    "EXAMPLES:\n"
    "    kovrel script.kv              Run a Kovrel script\n"
    "    kovrel script.kv --debug      Run with debug output\n"
    "    kovrel                        Start the interactive REPL\n"
    "    -W, --warn       Explain skipped code and silent nulls on standard error\n";

// A yellow "[", KOVREL in bright yellow, a yellow "]", colour reset, one space: 28 bytes.
constexpr std::string_view debug_prefix = "\x1b[33m[\x1b[93mKOVREL\x1b[33m]\x1b[0m ";
static_assert(debug_prefix.size() == 28);

// 33 box-drawing characters U+2500.
constexpr std::string_view separator =
    "─────────────────────────────────";
// Each of the 33 characters takes three bytes in UTF-8, hence 99.
static_assert(separator.size() == 99);

class DebugLog {
public:
    explicit DebugLog(bool enabled) : enabled_(enabled) {}

    // The prefix and text are joined first, so err_line gets the whole line in a single call.
    // Callers build their text even when the log is disabled; only the output is skipped.
    void line(std::string_view text) const {
        if (!enabled_) return;
        std::string full;
        full.reserve(debug_prefix.size() + text.size());
        full.append(debug_prefix).append(text);
        err_line(full);
    }
    void separator_line() const { line(separator); }

private:
    bool enabled_;
};

using Clock = std::chrono::steady_clock;

// Milliseconds as whole seconds plus nanoseconds, combined in double precision.
double elapsed_ms(Clock::time_point start, Clock::time_point end) {
    // For 1,234,567,890 ns this gives 1 second and 234,567,890 ns, so 1234.56789 ms, which
    // format_ms prints as "1234.568ms".
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    auto seconds = ns / 1'000'000'000;
    auto nanos = ns % 1'000'000'000;
    return (static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9) * 1000.0;
}

std::string format_ms(double ms) {
    char digits[64];
    // snprintf returns the length it wanted to write, which could exceed the buffer. 64 bytes
    // suffice here: even the largest 64-bit nanosecond count has only 13 digits before the point
    // in milliseconds.
    int n = std::snprintf(digits, sizeof digits, "%.3fms", ms);
    return std::string(digits, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// `text` is meaningful only when `ok` is true: a failed read leaves a partly filled buffer behind.
// `ok` is set last, after the whole text has passed the UTF-8 check.
struct ReadResult {
    bool ok = false;
    std::string text;
    std::string error;  // the description after "Failed to read the file: "
};

ReadResult read_script_file(const std::string& path) {
    ReadResult result;
    int fd;
    // A signal can interrupt open before it finishes; that is not a failure, so it is tried again.
    do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    // Used for pipes and other files without a meaningful size, and also when fstat fails, since
    // reading may still work.
    std::size_t size_hint = 64 * 1024;
    if (fstat(fd, &info) == 0) {
        // Opening a directory read-only succeeds, so it has to be refused here to give the usual
        // system message.
        if (S_ISDIR(info.st_mode)) {
            close(fd);
            result.error = std::strerror(EISDIR);
            return result;
        }
        // One byte beyond the size, so the end is found without growing the buffer.
        if (S_ISREG(info.st_mode)) size_hint = static_cast<std::size_t>(info.st_size) + 1;
    }
    std::string& text = result.text;
    std::size_t used = 0;
    // Growing the buffer can throw; the descriptor has no owner object, so it is closed by hand
    // before the exception goes on to run_script.
    try {
        text.resize(size_hint);
        for (;;) {
            // A full buffer must grow before the read: asking for zero bytes would return 0 and
            // pass for the end of the file. The hint is at least 1, so doubling always makes room,
            // even for a regular file that reports size 0 but has content.
            if (used == text.size()) text.resize(text.size() * 2);
            ssize_t n = read(fd, text.data() + used, text.size() - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                // The message is taken before close, which may overwrite errno.
                result.error = std::strerror(errno);
                close(fd);
                return result;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    // Drops the unused tail of the buffer, which would otherwise reach the tokenizer as zero
    // bytes.
    text.resize(used);
    if (!is_valid_utf8(text)) {
        result.error = "stream did not contain valid UTF-8";
        text.clear();
        return result;
    }
    result.ok = true;
    return result;
}

// Runs the program on an interpreter that reports to `warnings` (null: no warnings).
void execute_program(StmtList&& program, const std::vector<std::string>& script_arguments,
                     WarningLog* warnings) {
    // The interpreter lives for this one run and is destroyed on return, so the execution time
    // measured by run_phases includes tearing it down.
    Interpreter interp(standard_library());
    interp.script_arguments = script_arguments;
    interp.warnings = warnings;
    run_program(interp, std::move(program));
}

// Gives 1 if the name or the file is refused and 0 once the program has run. Exceptions from any
// phase pass through to run_script, in which case the closing timings are not printed.
int run_phases(const std::string& path, const DebugLog& debug, const std::vector<std::string>& script_arguments,
               WarningLog* warnings) {
    debug.separator_line();
    debug.line("Starting Kovrel interpreter...");

    if (!has_script_extension(path)) {
        err_line("Error: Only .kv files are allowed.");
        return 1;
    }
    ReadResult file = read_script_file(path);
    if (!file.ok) {
        err_line("Error: Failed to read the file: " + file.error);
        return 1;
    }
    const std::string& text = file.text;
    debug.line("File read successfully (" + std::to_string(text.size()) + " bytes)");

    auto start = Clock::now();
    // Positions are only worth their time and memory when a warning may cite them.
    std::vector<SourcePos> positions;
    // The same null pointer tells both the tokenizer and the parser that no positions are kept.
    std::vector<SourcePos>* wanted = warnings != nullptr ? &positions : nullptr;
    std::vector<Token> tokens = tokenize(text, wanted);
    double tokenize_ms = elapsed_ms(start, Clock::now());
    debug.line("Tokenization completed in " + format_ms(tokenize_ms));

    start = Clock::now();
    StmtList program = parse_program(tokens, wanted, warnings);
    double parse_ms = elapsed_ms(start, Clock::now());
    debug.line("Parsing completed in " + format_ms(parse_ms));
    // The tree holds all it needs: the tokens and their positions go before the run, so a
    // large script's tokens do not sit beside its trees.
    std::vector<Token>().swap(tokens);
    // Swapping with an empty temporary releases the memory, whereas clear() would keep the
    // capacity.
    std::vector<SourcePos>().swap(positions);

    debug.line("Starting execution...");
    debug.separator_line();
    start = Clock::now();
    execute_program(std::move(program), script_arguments, warnings);
    double execute_ms = elapsed_ms(start, Clock::now());

    debug.separator_line();
    debug.line("Tokenization: " + format_ms(tokenize_ms));
    debug.line("Parsing:      " + format_ms(parse_ms));
    debug.line("Execution:    " + format_ms(execute_ms));
    debug.separator_line();
    // The text is released here.
    return 0;
}

}  // namespace

// `args` must not include the program's own name, which would be taken for the script. With `-d
// a.kv x -W`, debug is set, a.kv becomes the path, and x and -W become script arguments; -W also
// turns warnings on, because the switches are still recognised after the file name. Help and
// version win wherever they stand, even after the file.
CliCommand parse_command_line(const std::vector<std::string>& args) {
    CliCommand command;
    bool have_file = false;
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") return {CliCommand::Kind::ShowHelp, {}, false, false, {}};
        if (arg == "-v" || arg == "--version") return {CliCommand::Kind::ShowVersion, {}, false, false, {}};
        if (arg == "-d" || arg == "--debug") {
            command.debug = true;
        } else if (arg == "-W" || arg == "--warn") {
            command.warn = true;
        } else if (arg.empty() || arg.front() == '-' || have_file) {
            // Unknown options, empty arguments and later file names are ignored.
        } else {
            command.path = arg;
            have_file = true;
            continue;  // the words after it are the script's own, options or not
        }
        // Reached by every word except the file name itself, so a switch given before the file is
        // not passed to the script, but one given after it is.
        if (have_file) command.script_arguments.push_back(arg);
    }
    // Warnings are honoured in the loop too; the debug switch is not.
    if (!have_file) return {CliCommand::Kind::StartRepl, {}, false, command.warn, {}};
    command.kind = CliCommand::Kind::RunScript;
    return command;
}

// "dir/a.kv/" and "a.tar.kv" pass; "a.KV" fails because case counts, and ".kv" fails because a
// leading dot starts a hidden file's name, not an extension.
bool has_script_extension(std::string_view path) {
    // The file name is the last component; trailing slashes do not make an empty one.
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return name.substr(dot + 1) == "kv";
}

void print_help() { out_write(help_text); }

void print_version() {
    out_write("Kovrel version " KOVREL_VERSION "\n");
}

int run_script(const std::string& path, bool debug, const std::vector<std::string>& script_arguments, bool warn) {
    std::optional<WarningLog> warnings;
    if (warn) warnings.emplace(path);
    // Null stands for "no warnings" in all the phases; the log itself stays in this function, so
    // it outlives the interpreter that points to it.
    WarningLog* log = warnings ? &*warnings : nullptr;
    // Stays 1 when an exception skips the assignment below.
    int status = 1;
    // Exhausted resources end the run with one line, never with a crash.
    try {
        status = run_phases(path, DebugLog(debug), script_arguments, log);
    } catch (const FatalError& error) {
        err_line(std::string("Error: ") + error.what());
    } catch (const std::bad_alloc&) {
        err_line("Error: out of memory");
    }
    // Placed after the handlers, so the log is also finished when the run ended in one of the
    // errors caught above.
    if (log != nullptr) log->finish();
    return status;
}

int run_command(const CliCommand& command) {
    switch (command.kind) {
        case CliCommand::Kind::ShowHelp: print_help(); return 0;
        case CliCommand::Kind::ShowVersion: print_version(); return 0;
        case CliCommand::Kind::StartRepl: run_repl(command.warn); return 0;
        case CliCommand::Kind::RunScript:
            return run_script(command.path, command.debug, command.script_arguments, command.warn);
    }
    // Reached only if `kind` holds a value outside the four cases.
    return 1;
}

}  // namespace kovrel
