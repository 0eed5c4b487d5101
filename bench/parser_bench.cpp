// Tokenize-and-parse throughput on a large generated script of ordinary code, with the
// memory the tree takes relative to the text.
//
//   parser_bench [megabytes]      (default 50)
//
// Times are processor time of the whole process.
#include <sys/resource.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "parser/parser.h"
#include "support/memory_budget.h"

using namespace kovrel;

namespace {

// One chunk of script in the shape of everyday code: definitions, loops, conditions,
// arithmetic, calls, collections, member access, strings and comments. `n` varies the names
// so the symbol table sees a realistic spread.
void append_chunk(std::string& out, unsigned n) {
    const std::string id = std::to_string(n % 5000);
    out += "# chunk " + std::to_string(n) + ": update the particles and draw them\n";
    out += "def step_" + id + "(particles, dt) {\n";
    out += "    let moved = []\n";
    out += "    for p in particles {\n";
    out += "        let vx = p.vx * 0.98 + random() * dt\n";
    out += "        let vy = p.vy + 9.81 * dt\n";
    out += "        if p.y + vy > window_height() or p.y < 0 {\n";
    out += "            vy = -vy * 0.5;\n";
    out += "        } else {\n";
    out += "            vy = vy - 1\n";
    out += "        }\n";
    out += "        moved = push(moved, {x: p.x + vx * dt, y: p.y + vy * dt, vx: vx, vy: vy})\n";
    out += "    }\n";
    out += "    return moved\n";
    out += "}\n";
    out += "let total_" + id + " = 0\n";
    out += "for i in 0..len(items_" + id + ") {\n";
    out += "    total_" + id + " += items_" + id + "[i] * (i % 3 + 1)\n";
    out += "    if not (i < 10 and total_" + id + " != 0) { continue }\n";
    out += "}\n";
    out += "match state_" + id + " {\n";
    out += "    \"idle\" => print(\"waiting for input\", total_" + id + ")\n";
    out += "    \"run\" => { fill(rect(10, 20, 30, 40), color(255, 128, 0)) }\n";
    out += "    _ => print(concat(\"unknown state: \", state_" + id + "))\n";
    out += "}\n";
}

// Processor time (user and system) rather than wall time: the machines this runs on are
// often shared, and other work would otherwise count against the parser.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
    const auto target = static_cast<std::size_t>(megabytes * 1e6);

    std::string text;
    text.reserve(target + 4096);
    for (unsigned n = 0; text.size() < target; ++n) append_chunk(text, n);
    const double mb = static_cast<double>(text.size()) / 1e6;

    double start = cpu_seconds();
    std::vector<Token> tokens = tokenize(text);
    const double lex_seconds = cpu_seconds() - start;

    const std::size_t before_parse = memory_in_use();
    start = cpu_seconds();
    StmtList program = parse_program(tokens);
    const double parse_seconds = cpu_seconds() - start;
    const std::size_t tree_bytes = memory_in_use() - before_parse;

    start = cpu_seconds();
    program.clear();
    program.shrink_to_fit();
    const double release_seconds = cpu_seconds() - start;

    // Again, into memory the first tree has given back: the difference is the cost of the
    // kernel handing out fresh pages.
    start = cpu_seconds();
    program = parse_program(tokens);
    const double warm_parse_seconds = cpu_seconds() - start;
    program.clear();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("text               %.1f MB, %zu tokens\n", mb, tokens.size());
    std::printf("tokenize           %.3f s  %.0f MB/s\n", lex_seconds, mb / lex_seconds);
    std::printf("parse              %.3f s  %.0f MB/s\n", parse_seconds, mb / parse_seconds);
    std::printf("tokenize + parse   %.3f s  %.0f MB/s\n", lex_seconds + parse_seconds,
                mb / (lex_seconds + parse_seconds));
    std::printf("parse again        %.3f s  %.0f MB/s (memory already mapped)\n", warm_parse_seconds,
                mb / warm_parse_seconds);
    std::printf("release tree       %.3f s\n", release_seconds);
    std::printf("tree memory        %.1f MB = %.1fx the text\n", static_cast<double>(tree_bytes) / 1e6,
                static_cast<double>(tree_bytes) / static_cast<double>(text.size()));
    std::printf("peak RSS           %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
