#pragma once
// What the parser tells the warning log (`--warn`) at the places where it skips, drops or
// guesses. Every function here does nothing when the parse has no warning log, and each is
// called only on the path that already skips or guesses, so a parse without warnings runs
// the same instructions as before (the exceptions say so). They are marked cold so that the
// compiler keeps them, and the branches that lead to them, out of the parser's hot code.
#include <cstddef>
#include <vector>

#include "lexer/token.h"
#include "parser/parse_context.h"
#include "support/source_position.h"

namespace kovrel {

// The loop that had to skip a token: what it was reading decides what it expected there.
enum class SkipSite : std::uint8_t { Statement, ListItem, DictEntry, MatchArm };

// The token at `index` was skipped (TokenCursor::skip_if_stuck).
[[gnu::cold]] void warn_skipped(ParseContext& context, std::size_t index, SkipSite site);

// The closer for the bracket or brace at `opener` is not where the cursor stands. At the end
// of the text the warning is at the opener (everything after it was swallowed); elsewhere it
// is at the token found instead.
[[gnu::cold]] void warn_unclosed(ParseContext& context, std::size_t opener, TokenKind closer);

// A list (arguments, array elements) that began after the "(" or "[" at `opener` has ended
// where the cursor stands: warns unless that is the matching closer.
[[gnu::cold]] void warn_if_list_unclosed(ParseContext& context, std::size_t opener);

// The statement starting at `start` lacks a required part (`expected`, e.g. "\"{\" after the
// condition") where the cursor stands, and is left out of the program.
[[gnu::cold]] void warn_dropped(ParseContext& context, std::size_t start, const char* expected);

// A dictionary entry's name at `index` had no ":" after it and is dropped.
[[gnu::cold]] void warn_key_without_colon(ParseContext& context, std::size_t index);

// A match pattern starting at `start` had no "=>" after it and is dropped.
[[gnu::cold]] void warn_arm_without_arrow(ParseContext& context, std::size_t start);

// The "else" at `index` has no "{" after it: no else part, and the next statement is
// independent (`else if` in particular).
[[gnu::cold]] void warn_else_without_brace(ParseContext& context, std::size_t index);

// The "return" at `index` takes a value: warns when that value starts on a later line.
// The caller tests context.warnings first, so the run without warnings pays one test.
[[gnu::cold]] void warn_if_return_value_on_next_line(ParseContext& context, std::size_t index);

// At the start of a statement: "--" written as one word, another language's comment marker.
[[gnu::cold]] void warn_if_dash_comment(ParseContext& context);

// Looks over the whole token array, before parsing, for what only the text shows: a numeral
// directly followed by a name like `e10` (exponent notation), "//" written as one word, and
// "--" as one word at the start of a line.
// `positions` must be the lexer's for these tokens; without them nothing is reported.
[[gnu::cold]] void warn_about_token_runs(ParseContext& context, const std::vector<Token>& tokens,
                           const std::vector<SourcePos>* positions);

// Hands the parse's warnings to the log, in the order of their places.
[[gnu::cold]] void flush_parse_warnings(ParseContext& context);

}  // namespace kovrel
