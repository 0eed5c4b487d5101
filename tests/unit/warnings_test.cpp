// The warning log's own rules (one line per distinct place and cause, the cap, the loop's
// line base, what may be written), and the parser's promise that reporting never changes
// what it builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "parser/ast_dump.h"
#include "parser/parser.h"
#include "support/fatal.h"
#include "support/warnings.h"

namespace kovrel {
namespace {

// Standard error written while `action` runs.
template <class Action> std::string stderr_of(Action action) {
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
}

TEST(WarningLog, EachPlaceAndCauseOnce) {
    WarningLog log("s.kv");
    const std::string written = stderr_of([&] {
        log.warn({3, 7}, WarningCause::UnboundName, "first");
        log.warn({3, 7}, WarningCause::UnboundName, "same place and cause, another text");
        log.warn({3, 7}, WarningCause::OperandKinds, "same place, other cause");
        log.warn({3, 8}, WarningCause::UnboundName, "next column");
        log.warn({0, 0}, WarningCause::SkippedToken, "place unknown");
        log.finish();
    });
    EXPECT_EQ(written,
              "s.kv:3:7: warning: first\n"
              "s.kv:3:7: warning: same place, other cause\n"
              "s.kv:3:8: warning: next column\n"
              "s.kv: warning: place unknown\n");
    EXPECT_EQ(log.distinct(), 4u);
}

TEST(WarningLog, ControlCharactersDoNotBreakTheLine) {
    WarningLog log("s.kv");
    const std::string text("a\nb\rc\0d\x7f\xff", 9);
    const std::string written = stderr_of([&] { log.warn({1, 2}, WarningCause::MissingKey, text); });
    EXPECT_EQ(written, "s.kv:1:2: warning: a?b?c?d?\xff\n");
}

TEST(WarningLog, BeyondTheLimitOnlyCounted) {
    struct Case {
        std::uint64_t distinct;
        const char* last_line;  // the final line written, after finish()
    };
    const Case cases[] = {
        {WarningLog::shown_limit, "s.kv:100:1: warning: w\n"},
        {WarningLog::shown_limit + 1, "... 1 more warning\n"},
        {WarningLog::shown_limit + 7, "... 7 more warnings\n"},
    };
    for (const Case& c : cases) {
        WarningLog log("s.kv");
        const std::string written = stderr_of([&] {
            for (std::uint32_t line = 1; line <= c.distinct; ++line) {
                log.warn({line, 1}, WarningCause::SkippedToken, "w");
                log.warn({line, 1}, WarningCause::SkippedToken, "a repeat is not counted");
            }
            log.finish();
            log.finish();  // the count line is written once
        });
        std::uint64_t lines = 0;
        for (char ch : written) lines += ch == '\n';
        const std::uint64_t expected_lines =
            c.distinct > WarningLog::shown_limit ? WarningLog::shown_limit + 1 : c.distinct;
        EXPECT_EQ(lines, expected_lines) << c.distinct;
        const std::string last = c.last_line;
        ASSERT_GE(written.size(), last.size());
        EXPECT_EQ(written.substr(written.size() - last.size()), last) << c.distinct;
        EXPECT_EQ(log.distinct(), c.distinct);
    }
}

// Sloppy sources of every kind the parser reports: with a warning log, and with or without
// positions, the tree is the one built without warnings.
TEST(ParseWarnings, ReportingNeverChangesTheTree) {
    const char* sources[] = {
        "a[0] = 1 d.k += 2 f() = 3",
        "if a { } else if b { } else print(1)",
        "def f() {\n return\n 1 }\nreturn 2",
        "let x = 1e10 + 2.5e3 + 0e + 7E",
        "// note\n-- note\nx = 1; -- y",
        "print((1 2) [3 4) {\"k\": 1, j 2} match 1 { 1 2 => 3, _ => 4 }",
        "let 5 = 1 def (x) {} for 1 in a {} try { } global 3 while x print(1)",
        ") ] } , : -> => ? . else in catch",
        "f(1, (2, [3, {a: ",
        "",
    };
    for (const char* source : sources) {
        const std::string expected = dump_program(parse_program(tokenize(source)), true);
        std::vector<SourcePos> positions;
        const std::vector<Token> tokens = tokenize(source, &positions);
        WarningLog log("s.kv");
        std::string with_positions;
        std::string without_positions;
        const std::string written = stderr_of([&] {
            with_positions = dump_program(parse_program(tokens, &positions, &log), false);
            without_positions = dump_program(parse_program(tokens, nullptr, &log), true);
        });
        EXPECT_EQ(with_positions, dump_program(parse_program(tokens, &positions), false)) << source;
        EXPECT_EQ(without_positions, expected) << source;
        if (*source != '\0') {
            EXPECT_NE(written, "") << source;
        }
    }
}

// A parse ended by its depth limits still writes what it met before, in order, and then
// lets the error end the run as it would without warnings.
TEST(ParseWarnings, WrittenBeforeTheNestingLimitEndsTheParse) {
    const std::string source = "a[0] = 1\nlet b = 1e3\n" + std::string(max_nesting_depth + 1, '(');
    std::vector<SourcePos> positions;
    const std::vector<Token> tokens = tokenize(source, &positions);
    WarningLog log("s.kv");
    std::string error;
    const std::string written = stderr_of([&] {
        try {
            parse_program(tokens, &positions, &log);
        } catch (const FatalError& e) {
            error = e.what();
        }
    });
    EXPECT_NE(error, "");  // the nesting limit, or the stack of this test's thread before it
    EXPECT_EQ(written.find("s.kv:1:6: warning: elements are not assigned to"), 0u) << written;
    EXPECT_NE(written.find("\ns.kv:2:9: warning: 1e3 is the number 1"), std::string::npos) << written;
}

// The lexer's positions are needed to tell `1e5` from `1 e5` and `//` from `/ /`: only the
// written-together forms are reported.
TEST(ParseWarnings, TextSlipsOnlyWhenWrittenTogether) {
    struct Case {
        const char* source;
        bool reported;
    };
    const Case cases[] = {
        {"x = 1e5", true},       {"x = 1 e5", false},  {"x = 1.5e3", true},    {"x = 2E", true},
        {"x = 1each", false},    {"x = 1 / / 2", false}, {"x = 1 // 2", true}, {"x - -y", false},
        {"x = 1\n--y", true},    {"x = 1 --y", false},   {"x = 0..e5", false}, {"e5 = 1", false},
    };
    for (const Case& c : cases) {
        std::vector<SourcePos> positions;
        const std::vector<Token> tokens = tokenize(c.source, &positions);
        WarningLog log("s.kv");
        const std::string written = stderr_of([&] { parse_program(tokens, &positions, &log); });
        EXPECT_EQ(written.find("exponent notation") != std::string::npos ||
                      written.find("does not begin a comment") != std::string::npos,
                  c.reported)
            << c.source << "\n" << written;
    }
}

}  // namespace
}  // namespace kovrel
