#pragma once
// Standard output and standard error for the whole program.
//
// Standard output is buffered (line by line when it is a terminal) and flushed before
// anything goes to standard error, before standard input is read and at exit, so that
// `2>&1` keeps the program's order. A closed pipe ends the process quietly (as other Unix
// tools do); any other write failure is reported as a fatal error.
#include <string_view>

namespace kovrel {

void out_write(std::string_view text);
void out_flush();
// Flushes standard output, then writes `line` and a line feed to standard error.
void err_line(std::string_view line);
// Flushes standard output, then writes `text` to standard error as it is.
void err_write(std::string_view text);

}  // namespace kovrel
