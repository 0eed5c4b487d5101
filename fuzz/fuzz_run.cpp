// libFuzzer target: arbitrary bytes run as a script.
//
// Each input runs through the front end's own program run (first pass, then `main` or the
// statements in order) in a fresh interpreter, with limits that keep one input short:
// a step budget (loop iterations and calls), a time limit, a memory budget on top of what the fuzzer
// itself holds, and a pixel budget for drawing. Windows open on a headless SDL stand-in;
// standard input and output are /dev/null. The defined ways for a run to stop early are
// FatalError (depth, budgets), std::bad_alloc and std::length_error; anything else that
// escapes, and every sanitizer report, is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "headless_sdl.h"
#include "main_thread_stack.h"
#include "run_deadline.h"
#include "builtins/builtin_table.h"
#include "builtins/library_state.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "support/fatal.h"
#include "support/memory_budget.h"
#include "support/output.h"
#include "support/unicode.h"
#include "support/warnings.h"

namespace {

using namespace kovrel;

// Loop iterations and calls per input. Work inside one step is not counted, so a script
// whose every iteration prints everything built so far is quadratic in this; small keeps
// such inputs under the fuzzer's timeout (and recursion far from what AddressSanitizer can
// unwind cleanly).
constexpr std::uint64_t step_budget = 1000;
// Enough for any reasonable small script; scripts that grow without end reach it quickly.
constexpr std::size_t memory_per_run = std::size_t{32} << 20;
constexpr std::uint64_t pixel_budget = 200000;
// Well below the fuzzer's own timeout, which then reports only runs that no longer reach an
// iteration or a call: real hangs.
constexpr std::chrono::milliseconds time_per_run{2000};

// Inputs of odd length run with warnings on, so the parser's reports and the warning
// routines meet arbitrary scripts too.
void run_script(std::string_view text) {
    std::optional<WarningLog> warnings;
    std::vector<SourcePos> positions;
    if (text.size() % 2 == 1) warnings.emplace("fuzz.kv");
    WarningLog* log = warnings ? &*warnings : nullptr;
    std::vector<Token> tokens = tokenize(text, log != nullptr ? &positions : nullptr);
    StmtList program = parse_program(tokens, log != nullptr ? &positions : nullptr, log);
    Interpreter interp(standard_library());
    interp.step_budget = step_budget;
    canvas_of(interp).library = &fuzzing::headless_sdl();
    interp.warnings = log;
    run_program(interp, std::move(program));
    if (log != nullptr) log->finish();
}

void redirect(int fd, int flags) {
    int null_fd = open("/dev/null", flags);
    if (null_fd < 0) return;
    dup2(null_fd, fd);
    close(null_fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::use_main_thread_stack();
    redirect(STDIN_FILENO, O_RDONLY);
    redirect(STDOUT_FILENO, O_WRONLY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The front end refuses a file that is not UTF-8, so no script ever sees such text
    // (fuzz_parse covers the lexer and parser on arbitrary bytes).
    if (!is_valid_utf8(text)) return -1;
    // The fuzzer's own heap counts too: the budget is what this run may add to it.
    set_memory_budget(memory_in_use() + memory_per_run);
    fuzzing::reset_pixel_budget(pixel_budget);
    fuzzing::start_deadline(time_per_run);
    set_unwind_top(__builtin_frame_address(0));
    try {
        run_script(text);
    } catch (const FatalError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    fuzzing::stop_deadline();
    out_flush();
    set_memory_budget(0);
    return 0;
}
