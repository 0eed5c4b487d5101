// Tokenize, parse and lower throughput on a large generated script of ordinary code, with the
// memory the tokens, the parsed tree and the execution tree take relative to the text.
//
//   parser_bench [--positions] [megabytes]      (default 50)
//   parser_bench [--positions] SCRIPT.kv        (a script of your own instead)
//
// --positions also records where every token and node starts, as a run with warnings does.
//
// Each phase shows processor time (user + system, the figure that stays put on a shared
// machine), wall time, and the page faults it took: on fresh memory those can cost more
// than the work itself.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"
#include "interpreter/lower.h"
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

struct Sample {
    double cpu = 0;   // user + system, seconds
    double wall = 0;  // seconds
    long faults = 0;  // minor and major page faults
};

Sample sample() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    Sample s;
    s.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    s.faults = usage.ru_minflt + usage.ru_majflt;
    return s;
}

Sample since(const Sample& start) {
    Sample now = sample();
    return {now.cpu - start.cpu, now.wall - start.wall, now.faults - start.faults};
}

void report(const char* phase, const Sample& s, double mb, const char* note = "") {
    std::printf("%-20s %6.3f s CPU %6.0f MB/s | %6.3f s wall %6.0f MB/s | %7ld faults%s\n", phase, s.cpu,
                mb / s.cpu, s.wall, mb / s.wall, s.faults, note);
}

}  // namespace

int main(int argc, char** argv) {
    std::string text;
    const bool with_positions = argc > 1 && std::string(argv[1]) == "--positions";
    if (with_positions) {
        --argc;
        ++argv;
    }
    const std::string argument = argc > 1 ? argv[1] : "";
    if (argument.size() > 3 && argument.compare(argument.size() - 3, 3, ".kv") == 0) {
        std::ifstream in(argument, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argument.c_str());
            return 1;
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        text = std::move(contents).str();
    } else {
        const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
        const auto target = static_cast<std::size_t>(megabytes * 1e6);
        text.reserve(target + 4096);
        for (unsigned n = 0; text.size() < target; ++n) append_chunk(text, n);
    }
    const double mb = static_cast<double>(text.size()) / 1e6;

    std::vector<SourcePos> positions;
    std::vector<SourcePos>* const wanted = with_positions ? &positions : nullptr;
    Sample start = sample();
    std::vector<Token> tokens = tokenize(text, wanted);
    const Sample lex = since(start);
    const std::size_t token_bytes = tokens.capacity() * sizeof(Token) + positions.capacity() * sizeof(SourcePos);

    const std::size_t before_parse = memory_in_use();
    start = sample();
    StmtList program = parse_program(tokens, wanted);
    const Sample parse = since(start);
    const std::size_t tree_bytes = memory_in_use() - before_parse;

    start = sample();
    program.clear();
    program.shrink_to_fit();
    const Sample release = since(start);

    // Again, into memory the first tree has given back: the difference is the cost of the
    // kernel handing out fresh pages.
    start = sample();
    program = parse_program(tokens, wanted);
    const Sample warm_parse = since(start);

    // Lowering releases each parsed statement as soon as it is lowered, so the two trees are
    // never both whole.
    start = sample();
    std::optional<LoweredBlock> lowered(lower_block(std::move(program), standard_library(), LoweringOptions{}));
    const Sample lower = since(start);
    program = StmtList();
    const std::size_t exec_bytes = memory_in_use() - before_parse;
    start = sample();
    lowered.reset();
    const Sample release_lowered = since(start);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("text               %.1f MB, %zu tokens\n", mb, tokens.size());
    report("tokenize", lex, mb);
    report("parse", parse, mb);
    report("tokenize + parse", {lex.cpu + parse.cpu, lex.wall + parse.wall, lex.faults + parse.faults}, mb);
    report("parse again", warm_parse, mb, " (memory already mapped)");
    report("lower", lower, mb, " (into memory the parsed tree gives back)");
    report("tokenize+parse+lower", {lex.cpu + parse.cpu + lower.cpu, lex.wall + parse.wall + lower.wall,
                                    lex.faults + parse.faults + lower.faults}, mb);
    std::printf("release tree       %6.3f s CPU\n", release.cpu);
    std::printf("release lowered    %6.3f s CPU\n", release_lowered.cpu);
    std::printf("token array        %.1f MB = %.1fx the text\n", static_cast<double>(token_bytes) / 1e6,
                static_cast<double>(token_bytes) / static_cast<double>(text.size()));
    std::printf("tree memory        %.1f MB = %.1fx the text\n", static_cast<double>(tree_bytes) / 1e6,
                static_cast<double>(tree_bytes) / static_cast<double>(text.size()));
    std::printf("execution tree     %.1f MB = %.1fx the text\n", static_cast<double>(exec_bytes) / 1e6,
                static_cast<double>(exec_bytes) / static_cast<double>(text.size()));
    std::printf("peak RSS           %.1f MB = %.1fx the text\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(text.size()));
    return 0;
}
