#pragma once
// The parser: tokens to statements. It never reports an error about the script: a
// statement that cannot be completed is dropped, a missing operand becomes the integer 0,
// a missing closing bracket is passed over, and parsing always reaches the end.
#include <cstddef>
#include <vector>

#include "lexer/token.h"
#include "parser/ast.h"

namespace kovrel {

class WarningLog;

// How deep the tree may nest, counting one level for each block, each pair of brackets
// (grouping, array, dictionary, argument list, index), each prefix operator and each link
// of an operator or postfix chain (`1+1+...+1` is a left-leaning tree as deep as the chain
// is long, and evaluating or copying it recurses that deep). A statement or expression adds
// nothing of its own: `if` blocks nested n deep, n parentheses and a chain of n operators
// are each depth n. Deeper input ends the parse with
// FatalError("maximum nesting depth exceeded").
inline constexpr std::size_t max_nesting_depth = 100000;

// Parses a complete token array (normally ending with Eof). Throws FatalError only for
// nesting beyond max_nesting_depth or when the host stack runs out, and std::bad_alloc
// when memory is refused; never for anything else the tokens hold.
// With `positions` (the lexer's, index for index), every node records where it starts.
// With `warnings`, every token skipped, statement dropped and bracket left open is
// reported there, and so are the slips the text shows (parse_warnings.h); the program is
// the same with or without it. Warnings without positions are written without places.
StmtList parse_program(const std::vector<Token>& tokens, const std::vector<SourcePos>* positions = nullptr,
                       WarningLog* warnings = nullptr);

}  // namespace kovrel
