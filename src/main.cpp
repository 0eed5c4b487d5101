// The process entry: scan the arguments, run the command on a large stack, flush the output.
#include <malloc.h>

#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli.h"
#include "support/output.h"
#include "support/stack_guard.h"
#include "support/standard_descriptors.h"

int main(int argc, char** argv) {
    using namespace kovrel;
    hold_closed_standard_descriptors();
    // A closed reader then shows up as EPIPE, which the output layer turns into a quiet exit.
    std::signal(SIGPIPE, SIG_IGN);
    // One malloc arena: the interpreter's thread would otherwise set up an arena of its own
    // (a large reservation and fresh pages) on every start, and it never allocates while
    // another thread does (the front end waits for it).
    mallopt(M_ARENA_MAX, 1);
    int status = 1;
    try {
        std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        CliCommand command = parse_command_line(args);
        status = run_on_big_stack([&command] { return run_command(command); });
    } catch (const std::bad_alloc&) {
        err_line("Error: out of memory");
        status = 1;
    } catch (const std::exception& error) {
        err_line(std::string("Error: ") + error.what());
        status = 1;
    } catch (...) {
        err_line("Error: unexpected failure");
        status = 1;
    }
    return finish_output(status);
}
