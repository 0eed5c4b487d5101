#pragma once
// Lines of standard input, read as raw bytes from file descriptor 0 through one buffer for
// the whole process. The interactive loop and the `input` built-in both read through it, so
// neither loses the bytes the other has already pulled out of a pipe. No iostream or stdio
// state is involved: whatever the bytes are, a read ends in a line, the end of input or an
// interrupt.
#include <string>

namespace kovrel {

enum class LineStatus {
    Line,         // `line` holds one line, its line feed included when the input had one
    End,          // end of input or a failed read, with nothing read
    Interrupted,  // a read was interrupted while interrupt_requested was set
};

// Replaces `line` with the next line of standard input. At the end of input an unterminated
// last line is still a Line; the following call gives End. When Interrupted, the bytes of the
// unfinished line are dropped. A line too long for the memory budget is reported at once as
// FatalError("out of memory"), with what was read of it dropped; the next call first skips
// the rest of that line (an endless line is skipped until the end of input or an interrupt).
LineStatus read_stdin_line(std::string& line);

// Blocks until standard input can be read without waiting (data, end of input or an error)
// and returns true, or returns false as soon as interrupt_requested is set.
bool wait_for_stdin();

}  // namespace kovrel
