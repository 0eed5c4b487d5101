#pragma once
// Where the interactive loop gets its lines. When standard input and standard output are
// both terminals the user gets line editing (arrows, Home/End, Ctrl-A/E/K/U/W, Ctrl-R) and
// a history of the lines typed in this session, kept in memory only: no history or
// settings file is ever read or written. Otherwise the prompt goes through the program's
// standard output and the line is read plainly, so piped input sees exactly the bytes the
// loop writes.
#include <memory>
#include <string>
#include <string_view>

#include "support/stdin_lines.h"

namespace kovrel {

class LineReader {
public:
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Shows `prompt` (flushed, so it is visible before the read) and reads one line.
    [[nodiscard]] LineStatus read_line(const std::string& prompt, std::string& line);
    // Adds a line the user typed to the session's history (nothing without line editing).
    void remember(std::string_view line);

private:
    struct Editor;
    std::unique_ptr<Editor> editor_;  // null: plain reading
};

}  // namespace kovrel
