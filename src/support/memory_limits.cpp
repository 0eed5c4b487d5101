/*
 * Turns the kernel's text files and resource limits into byte counts of remaining room, one
 * function per kind of limit. Small helpers build a path, read a file into a stack buffer and
 * parse a number from it; the public functions combine these and keep the least result. A limit
 * that is absent or unreadable counts as no_limit, the largest value, so it drops out of every
 * std::min. Nothing is cached: each call reads the files again, so the answers follow current use.
 */
#include "support/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovrel {

namespace {

// Nothing here allocates through operator new: the budget is worked out from these, and
// operator new asks for the budget. Paths are built in fixed buffers.
struct Path {
    char text[4096];
    std::size_t size = 0;

    bool set(std::string_view a, std::string_view b = {}, std::string_view c = {}) noexcept {
        // The >= keeps one byte for the terminator: 4095 characters fit, 4096 are refused. A
        // refusal leaves the previous text and size untouched.
        if (a.size() + b.size() + c.size() >= sizeof text) return false;
        size = 0;
        for (std::string_view part : {a, b, c}) {
            if (part.empty()) continue;  // an empty view may have no data pointer at all
            std::memcpy(text + size, part.data(), part.size());
            size += part.size();
        }
        text[size] = '\0';
        return true;
    }
};

// Reads a small text file whole; false when it cannot be read.
bool read_small_file(const char* path, char* out, std::size_t size) noexcept {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return false;
    // Takes at most size - 1 bytes, leaving room for the terminator that the string functions
    // applied to `out` rely on. An empty file counts as unreadable.
    const std::size_t got = std::fread(out, 1, size - 1, f);
    std::fclose(f);
    out[got] = '\0';
    return got > 0;
}

// A byte count from a cgroup file: a number, or "max" (no limit). False when absent.
bool read_cgroup_value(std::string_view directory, std::string_view file, std::size_t& value) noexcept {
    Path path;
    char text[64];
    if (!path.set(directory, "/", file) || !read_small_file(path.text, text, sizeof text)) return false;
    // Compares only the first three characters because the file's text normally ends in a newline.
    if (std::strncmp(text, "max", 3) == 0) {
        value = no_limit;
        return true;
    }
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text, &end, 10);
    if (end == text) return false;
    value = static_cast<std::size_t>(number);
    return true;
}

// The least room over `directory` and each ancestor up to `root`, with the given limit and
// usage file names.
std::size_t room_up_the_tree(std::string_view root, std::string_view path, const char* limit_file,
                             const char* usage_file) noexcept {
    std::size_t least = no_limit;
    for (;;) {
        Path directory;
        std::size_t limit = 0;
        std::size_t usage = 0;
        // A level counts only when both files can be read and a limit is set. Use above the limit
        // gives 0 rather than wrapping round to a huge room.
        if (directory.set(root, path) && read_cgroup_value(directory.text, limit_file, limit) &&
            read_cgroup_value(directory.text, usage_file, usage) && limit != no_limit)
            least = std::min(least, limit > usage ? limit - usage : 0);
        // Tested after the read so that `root` itself is looked at too: "/a/b" is followed by
        // "/a", then by the empty path, which ends the walk.
        if (path.empty()) break;
        const std::size_t slash = path.rfind('/');
        path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
    }
    return least;
}

// The "Name: N kB" line of a /proc status-style text, in bytes; 0 when absent.
std::size_t kib_field(const char* text, const char* name) noexcept {
    // `name` includes the colon, and strtoull skips the blanks after it: "VmSize:   2048 kB" gives
    // 2048 * 1024 = 2097152.
    const char* at = std::strstr(text, name);
    if (at == nullptr) return 0;
    return static_cast<std::size_t>(std::strtoull(at + std::strlen(name), nullptr, 10)) * 1024;
}

std::size_t room_under(int resource, std::size_t used) noexcept {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return no_limit;
    const auto cap = static_cast<std::size_t>(limit.rlim_cur);
    return cap > used ? cap - used : 0;
}

}  // namespace

std::size_t machine_room() noexcept {
    std::size_t available = 0;
    char text[4096];
    if (read_small_file("/proc/meminfo", text, sizeof text)) available = kib_field(text, "MemAvailable:");
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page_size > 0) available = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
    }
    if (available == 0) available = std::size_t{1} << 30;
    // Dividing first keeps the product from overflowing. The 1 GiB fallback, used when neither
    // source gives a figure, yields 768 MiB.
    return available / 4 * 3;
}

std::size_t cgroup_room(std::string_view self_cgroup, std::string_view mount_root) noexcept {
    std::size_t least = no_limit;
    while (!self_cgroup.empty()) {
        const std::size_t line_end = std::min(self_cgroup.find('\n'), self_cgroup.size());
        const std::string_view line = self_cgroup.substr(0, line_end);
        // Steps past the newline; the clamp covers a last line without one, where line_end + 1
        // would exceed the size.
        self_cgroup.remove_prefix(std::min(line_end + 1, self_cgroup.size()));
        // hierarchy-id:controllers:path
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view path = line.substr(second + 1);
        if (path == "/") path = {};
        Path root;
        // A line such as "0::/user/a" has first = 1 and second = 2, so its controller list is
        // empty and its path is "/user/a".
        if (line.substr(0, first) == "0" && controllers.empty()) {
            // v2: mounted at the root itself, or beside v1 as "unified".
            for (std::string_view where : {std::string_view(), std::string_view("/unified")})
                if (root.set(mount_root, where))
                    least = std::min(least, room_up_the_tree(root.text, path, "memory.max", "memory.current"));
            continue;
        }
        bool memory = false;
        // Compares whole items of the comma-separated list. For "cpu,memory", `at` goes 0, 4, 11,
        // and 11 is past the size of 10, which ends the loop.
        for (std::size_t at = 0; at <= controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
            if (controllers.substr(at, comma - at) == "memory") memory = true;
            at = comma + 1;
        }
        if (memory && root.set(mount_root, "/memory"))
            least = std::min(least, room_up_the_tree(root.text, path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
    return least;
}

std::size_t cgroup_room() noexcept {
    char text[4096];
    if (!read_small_file("/proc/self/cgroup", text, sizeof text)) return no_limit;
    return cgroup_room(text, "/sys/fs/cgroup");
}

std::size_t mapped_bytes() noexcept {
    char text[4096];
    return read_small_file("/proc/self/status", text, sizeof text) ? kib_field(text, "VmSize:") : 0;
}

std::size_t rlimit_room() noexcept {
    char text[4096];
    std::size_t mapped = 0;
    std::size_t data = 0;
    if (read_small_file("/proc/self/status", text, sizeof text)) {
        mapped = kib_field(text, "VmSize:");
        data = kib_field(text, "VmData:");
    }
    // Each limit is paired with its own usage figure. If the status file cannot be read, both
    // figures stay 0 and each cap counts in full.
    return std::min(room_under(RLIMIT_AS, mapped), room_under(RLIMIT_DATA, data));
}

}  // namespace kovrel
