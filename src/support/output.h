#pragma once
// Standard output and standard error for the whole program.
//
// Standard output is buffered (line by line when it is a terminal) and flushed before
// anything goes to standard error, before standard input is read and at exit, so that
// `2>&1` keeps the program's order. A closed pipe ends the process quietly (as other Unix
// tools do, status 0); any other write failure on standard output writes one line
// "Error: " + the system's description to standard error and ends the process with status 1.
#include <string_view>

namespace kovrel {

void out_write(std::string_view text);
// `text` and a line feed.
void out_write_line(std::string_view text);
void out_flush();
// Flushes standard output, then writes `line` and a line feed to standard error.
void err_line(std::string_view line);
// Flushes standard output, then writes `text` to standard error as it is.
void err_write(std::string_view text);
// The process's last output step: flushes standard output (a failure ends the process as
// above) and returns `status`, for main to return.
[[nodiscard]] int finish_output(int status);

}  // namespace kovrel
