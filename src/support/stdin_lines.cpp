#include "support/stdin_lines.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/output.h"

namespace kovrel {

namespace {

// Bytes read from descriptor 0 but not yet handed out. One thread reads standard input at a
// time (the interpreter's), so no lock is needed.
struct StdinBuffer {
    static constexpr std::size_t chunk = 64 * 1024;
    char bytes[chunk];
    std::size_t begin = 0;
    std::size_t end = 0;
    bool at_end = false;
    // The line being read outgrew memory: what is left of it, up to its line feed, is
    // skipped by the next read rather than at once, so that the error is reported first (a
    // stream without line feeds, such as /dev/zero, would never let the skip end).
    bool skipping_line = false;
};

StdinBuffer& stdin_buffer() {
    static StdinBuffer buffer;
    return buffer;
}

enum class Fill { Data, End, Interrupted };

Fill refill(StdinBuffer& buffer) {
    buffer.begin = buffer.end = 0;
    if (buffer.at_end) return Fill::End;
    for (;;) {
        if (!wait_for_stdin()) return Fill::Interrupted;
        ssize_t got = ::read(STDIN_FILENO, buffer.bytes, StdinBuffer::chunk);
        if (got > 0) {
            buffer.end = static_cast<std::size_t>(got);
            return Fill::Data;
        }
        if (got < 0 && errno == EINTR) {
            if (interrupt_requested.load()) return Fill::Interrupted;
            continue;  // another signal (a resize, a resumed job): keep waiting
        }
        // End of input, or a read that fails for good: both end the input.
        buffer.at_end = true;
        return Fill::End;
    }
}

// Consumes input up to and including the next line feed, keeping none of it: Line when the
// line feed was reached.
LineStatus skip_rest_of_line(StdinBuffer& buffer) {
    for (;;) {
        if (buffer.begin == buffer.end) {
            switch (refill(buffer)) {
                case Fill::Data: break;
                case Fill::End: return LineStatus::End;
                case Fill::Interrupted: return LineStatus::Interrupted;
            }
        }
        const char* start = buffer.bytes + buffer.begin;
        std::size_t available = buffer.end - buffer.begin;
        const void* feed = std::memchr(start, '\n', available);
        if (feed) {
            buffer.begin += static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
            return LineStatus::Line;
        }
        buffer.begin = buffer.end;
    }
}

LineStatus read_line_into(StdinBuffer& buffer, std::string& line) {
    for (;;) {
        if (buffer.begin == buffer.end) {
            switch (refill(buffer)) {
                case Fill::Data:
                    break;
                case Fill::End:
                    return line.empty() ? LineStatus::End : LineStatus::Line;
                case Fill::Interrupted:
                    line.clear();
                    return LineStatus::Interrupted;
            }
        }
        const char* start = buffer.bytes + buffer.begin;
        std::size_t available = buffer.end - buffer.begin;
        const void* feed = std::memchr(start, '\n', available);
        std::size_t take = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1 : available;
        line.append(start, take);
        buffer.begin += take;
        if (feed) return LineStatus::Line;
    }
}

}  // namespace

bool wait_for_stdin() {
    // SIGINT stays blocked on this thread except inside ppoll, which unblocks it atomically:
    // an interrupt that arrives just after the flag was tested still ends the wait instead
    // of being left pending behind a blocking read.
    sigset_t interrupt_only;
    sigset_t previous;
    sigemptyset(&interrupt_only);
    sigaddset(&interrupt_only, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt_only, &previous);
    bool readable = true;
    for (;;) {
        if (interrupt_requested.load()) {
            readable = false;
            break;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = ppoll(&input, 1, nullptr, &previous);
        // Data, end of input, a hang-up or a bad descriptor: the read that follows tells which.
        if (ready > 0 || (ready < 0 && errno != EINTR)) break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return readable;
}

LineStatus read_stdin_line(std::string& line) {
    line.clear();
    // Whatever was printed before this read (a prompt, say) must be visible first.
    out_flush();
    StdinBuffer& buffer = stdin_buffer();
    if (buffer.skipping_line) {
        const LineStatus skipped = skip_rest_of_line(buffer);
        if (skipped != LineStatus::Line) return skipped;  // still skipping after an interrupt
        buffer.skipping_line = false;
    }
    try {
        return read_line_into(buffer, line);
    } catch (const std::bad_alloc&) {
        // A line longer than memory allows: drop what was read of it, and the rest with the
        // next read, so that reading can go on after the error is shown.
        std::string().swap(line);
        buffer.skipping_line = true;
        throw FatalError("out of memory");
    }
}

}  // namespace kovrel
