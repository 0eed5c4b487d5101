#pragma once
// The command-line front end: argument scan, help and version text, and the timed
// three-phase script run with its debug report.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel {

struct CliCommand {
    enum class Kind : std::uint8_t { ShowHelp, ShowVersion, StartRepl, RunScript };
    Kind kind = Kind::StartRepl;
    std::string path;    // RunScript only; never empty then
    bool debug = false;  // RunScript only
    bool warn = false;   // RunScript and StartRepl: -W / --warn
    // RunScript only: every word after the file name, as given, options included (the scan
    // still reads those as it always has); a script reads them with `args()`.
    std::vector<std::string> script_arguments;
};

// `args` excludes the program's own name. Never fails: unknown options, empty arguments
// and every file name after the first are ignored.
CliCommand parse_command_line(const std::vector<std::string>& args);

// True when the last component of `path` ends in ".kv" after a name that does not start
// with that dot ("..kv" and "a.tar.kv" pass; ".kv", "a.KV" and "a." do not).
bool has_script_extension(std::string_view path);

void print_help();
void print_version();

// Reads, tokenizes, parses and runs the script; returns the exit status.
// With `warn`, warnings go to standard error as well (support/warnings.h).
int run_script(const std::string& path, bool debug, const std::vector<std::string>& script_arguments = {},
               bool warn = false);

// Carries out a command; returns the exit status.
int run_command(const CliCommand& command);

}  // namespace kovrel
