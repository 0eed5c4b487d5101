// Linear-time text search: results equal a plain search on every shape that matters, across
// the windows a long search is cut into, and a pending interrupt ends a long search.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "builtins/builtin_table.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/symbols.h"
#include "support/fatal.h"
#include "support/interrupt.h"
#include "support/text_search.h"

namespace kovrel {
namespace {

TEST(TextSearch, AgreesWithAPlainSearch) {
    const std::string near_miss = std::string(5000, 'a');
    const std::string long_needle = std::string(300, 'a') + "b";
    struct Case {
        std::string text;
        std::string needle;
        std::size_t from;
    };
    const Case cases[] = {
        {"hello world", "world", 0},
        {"hello world", "o", 5},
        {"hello world", "", 3},
        {"hello", "", 5},
        {"hello", "x", 6},
        {"abc", "abcd", 0},
        {"abcabc", "abc", 1},
        {near_miss, "aab", 0},
        {near_miss + "b", "aab", 0},
        {near_miss, long_needle, 0},
        {near_miss + long_needle, long_needle, 0},
        {near_miss + long_needle + "x", long_needle, 4990},
    };
    for (const Case& c : cases) {
        const std::size_t expected = c.from > c.text.size() ? std::string_view::npos : std::string_view(c.text).find(c.needle, c.from);
        EXPECT_EQ(find_text(c.text, c.needle, c.from), expected) << c.text.substr(0, 20) << " / " << c.needle.substr(0, 20);
    }
}

// An occurrence that straddles the end of a window, lies at the very end of the text, or
// needs a needle longer than a quarter of the window is still found.
TEST(TextSearch, FindsOccurrencesAcrossWindows) {
    const std::string needle = "needle!";
    for (std::size_t at : {search_window_bytes - 3, search_window_bytes, 2 * search_window_bytes - 1,
                           3 * search_window_bytes - needle.size()}) {
        std::string text(3 * search_window_bytes, 'n');
        text.replace(at, needle.size(), needle);
        EXPECT_EQ(find_text(text, needle), at) << at;
        EXPECT_EQ(find_text(text, needle, at + 1), std::string_view::npos) << at;
    }
    const std::string big_needle = std::string(search_window_bytes / 2, 'q') + "z";
    std::string text(3 * search_window_bytes, 'q');
    text.replace(2 * search_window_bytes + 5, big_needle.size(), big_needle);
    EXPECT_EQ(find_text(text, big_needle), 2 * search_window_bytes + 5);
}

TEST(TextSearch, PendingInterruptEndsALongSearch) {
    const std::string text(4 * search_window_bytes, 'a');
    interrupt_requested.store(true);
    EXPECT_THROW(find_text(text, "ab"), FatalError);
    EXPECT_FALSE(interrupt_requested.load());
    // A search that ends within its first window never looks.
    interrupt_requested.store(true);
    EXPECT_EQ(find_text("short text", "text"), 6u);
    interrupt_requested.store(false);
}

// split with millions of pieces (short separators, or the empty one) looks at the flag
// between pieces, where no single search runs long.
TEST(TextSearch, LongSplitsHonourAPendingInterrupt) {
    Interpreter interp(standard_library());
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "a,";
    interp.set_variable(intern("s"), Value::string(text));
    for (const char* source : {"p = split(s, \",\")", "p = split(s, \"\")", "p = split(s, \"a,\")"}) {
        const LoweredBlock program = interp.lower(parse_program(tokenize(source)));
        interrupt_requested.store(true);
        EXPECT_THROW(interp.execute(*program.statements[0]), FatalError) << source;
        EXPECT_FALSE(interrupt_requested.load()) << source;
        interp.execute(*program.statements[0]);  // without an interrupt it runs to the end
        EXPECT_TRUE(interp.lookup_variable(intern("p")).is(ValueKind::Array)) << source;
    }
}

}  // namespace
}  // namespace kovrel
