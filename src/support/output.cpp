#include "support/output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kovrel {

namespace {

// A fixed buffer: writing output never allocates, so it cannot fail for lack of memory.
constexpr std::size_t buffer_size = 64 * 1024;
char buffer[buffer_size];
std::size_t buffered = 0;

enum class Terminal : std::uint8_t { Unknown, Yes, No };
Terminal stdout_terminal = Terminal::Unknown;

bool line_buffered() {
    if (stdout_terminal == Terminal::Unknown)
        stdout_terminal = isatty(STDOUT_FILENO) ? Terminal::Yes : Terminal::No;
    return stdout_terminal == Terminal::Yes;
}

// Writes everything to `fd`, retrying after signals and short writes. Returns 0 or the errno.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// A reader that went away (`| head`) ends us quietly, like other Unix tools. Any other
// failure leaves the script's output incomplete, which the exit status must say.
[[noreturn]] void stdout_failed(int error) {
    if (error != EPIPE) {
        const char* description = std::strerror(error);
        iovec parts[3] = {
            {const_cast<char*>("Error: "), 7},
            {const_cast<char*>(description), std::strlen(description)},
            {const_cast<char*>("\n"), 1},
        };
        [[maybe_unused]] ssize_t ignored = writev(STDERR_FILENO, parts, 3);
        _exit(1);
    }
    _exit(0);
}

void write_stdout(const char* data, std::size_t size) {
    if (int error = write_all(STDOUT_FILENO, data, size)) stdout_failed(error);
}

void write_stderr(std::string_view first, std::string_view second) {
    iovec parts[2] = {
        {const_cast<char*>(first.data()), first.size()},
        {const_cast<char*>(second.data()), second.size()},
    };
    int count = second.empty() ? 1 : 2;
    // Standard error has nowhere to report its own failures; retry only short writes.
    std::size_t total = first.size() + second.size();
    ssize_t n;
    do n = writev(STDERR_FILENO, parts, count);
    while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<std::size_t>(n) < total) {
        std::size_t done = static_cast<std::size_t>(n);
        if (done < first.size()) {
            write_all(STDERR_FILENO, first.data() + done, first.size() - done);
            done = first.size();
        }
        done -= first.size();
        write_all(STDERR_FILENO, second.data() + done, second.size() - done);
    }
}

}  // namespace

void out_write(std::string_view text) {
    if (text.empty()) return;
    if (text.size() > buffer_size - buffered) {
        out_flush();
        if (text.size() >= buffer_size) {
            write_stdout(text.data(), text.size());
            return;
        }
    }
    std::memcpy(buffer + buffered, text.data(), text.size());
    buffered += text.size();
    if (line_buffered() && std::memchr(text.data(), '\n', text.size()) != nullptr) out_flush();
}

void out_write_line(std::string_view text) {
    if (text.size() >= buffer_size - buffered) {
        out_write(text);
        out_write("\n");
        return;
    }
    if (!text.empty()) std::memcpy(buffer + buffered, text.data(), text.size());  // data() may be null
    buffered += text.size();
    buffer[buffered++] = '\n';
    if (line_buffered()) out_flush();
}

void out_flush() {
    if (buffered == 0) return;
    std::size_t size = buffered;
    buffered = 0;
    write_stdout(buffer, size);
}

void err_line(std::string_view line) {
    out_flush();
    write_stderr(line, "\n");
}

void err_write(std::string_view text) {
    out_flush();
    if (!text.empty()) write_stderr(text, {});
}

int finish_output(int status) {
    out_flush();
    return status;
}

}  // namespace kovrel
