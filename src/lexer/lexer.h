#pragma once
// The scanner: script text to tokens in one pass. It never fails and never writes: characters
// that begin no token are dropped, and unterminated strings and comments end with the text.
#include <string_view>
#include <vector>

#include "support/source_position.h"
#include "lexer/token.h"

namespace kovrel {

// The result always ends with exactly one Eof token. The text should be UTF-8; malformed
// bytes are tolerated (skipped, or copied into string literals as they are).
// With `positions`, also fills it with the start of each token, index for index (the Eof
// token's is the end of the text); lines and columns past 2^32 - 1 stay at that value.
std::vector<Token> tokenize(std::string_view text, std::vector<SourcePos>* positions = nullptr);

}  // namespace kovrel
