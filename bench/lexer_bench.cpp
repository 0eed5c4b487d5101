// Scanner throughput: builds about 50 MB of ordinary script text (functions, loops, strings,
// comments, numbers, a few non-ASCII identifiers), tokenizes it a few times and reports the
// best rate in MB/s together with the token count and the peak resident set size. The rate
// is given for wall time and for the thread's CPU time: on a shared machine the second one
// is the figure that stays put. The first round, which writes its token array into fresh
// memory, is shown on its own.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexer/lexer.h"

namespace {

std::string make_script(std::size_t target_bytes) {
    static const char* const chunk_templates[] = {
        "# Compute a running total of squares, skipping odd values\n"
        "def sum_even_squares_%d(limit) {\n"
        "    let total = 0\n"
        "    for i in 0..limit {\n"
        "        if i %% 2 != 0 { continue }\n"
        "        total += i * i\n"
        "    }\n"
        "    return total\n"
        "}\n",
        "let greeting_%d = \"Hello, world!\\n\\tIndented \\\"quoted\\\" text\"\n"
        "let ratio_%d = 3.14159 * radius ** 2 / 1.5\n"
        "let colours = [\"red\", \"green\", \"blue\", \"yellow\"]\n"
        "let point = {x: 10, y: -20, label: \"origin\"}\n",
        "/* Draw a frame of shapes.\n   Block comments may span lines. */\n"
        "while is_open() and frame_%d < 1000 {\n"
        "    clear(color(0, 0, 0))\n"
        "    let r = rect(frame_%d, 40, 120, 80)\n"
        "    draw(r, color(255, 128, 0))\n"
        "    present()\n"
        "    frame_%d = frame_%d + 1\n"
        "}\n",
        "let größe_%d = match kind {\n"
        "    \"circle\" => 3,\n"
        "    \"triangle\" => 2,\n"
        "    _ => 0\n"
        "}\n"
        "if not (größe_%d >= 2) or größe_%d <= -1 { print(\"small: \" + str(größe_%d)) } else { print(len(colours)) }\n",
    };
    std::string script;
    script.reserve(target_bytes + 1024);
    char buffer[1024];
    for (int i = 0; script.size() < target_bytes; ++i) {
        for (const char* chunk : chunk_templates) {
            int n = std::snprintf(buffer, sizeof buffer, chunk, i, i, i, i);
            script.append(buffer, static_cast<std::size_t>(std::max(n, 0)));
        }
    }
    return script;
}

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// An optional argument sets the size in MiB (default 50), for quick runs under a profiler.
int main(int argc, char** argv) {
    std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::string script = make_script(std::max<std::size_t>(mebibytes, 1) << 20);
    const double megabytes = static_cast<double>(script.size()) / 1e6;
    double best_seconds = 1e300;
    double best_cpu_seconds = 1e300;
    std::size_t token_count = 0;
    double first_seconds = 0;
    double first_cpu_seconds = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        double cpu_start = thread_cpu_seconds();
        std::vector<kovrel::Token> tokens = kovrel::tokenize(script);
        double cpu_seconds = thread_cpu_seconds() - cpu_start;
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round == 0) {
            first_seconds = seconds;
            first_cpu_seconds = cpu_seconds;
        }
        best_seconds = std::min(best_seconds, seconds);
        best_cpu_seconds = std::min(best_cpu_seconds, cpu_seconds);
        token_count = tokens.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("input:      %.1f MB, %zu tokens\n", megabytes, token_count);
    std::printf("tokenize:   %.0f MB/s wall, %.0f MB/s CPU (best of 3: %.3f s wall, %.3f s CPU)\n",
                megabytes / best_seconds, megabytes / best_cpu_seconds, best_seconds, best_cpu_seconds);
    std::printf("first run:  %.0f MB/s wall, %.0f MB/s CPU (fresh memory)\n", megabytes / first_seconds,
                megabytes / first_cpu_seconds);
    std::printf("peak RSS:   %.0f MB = %.1fx the text (the text included)\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(script.size()));
    return 0;
}
