#pragma once
// State shared by the statement and the expression parser during one parse_program call.
#include <cstddef>
#include <string>
#include <vector>

#include "parser/ast.h"
#include "parser/symbols.h"
#include "parser/token_cursor.h"
#include "support/warnings.h"

namespace kovrel {

struct ParseContext {
    ParseContext(const std::vector<Token>& tokens, const std::vector<SourcePos>* positions,
                 WarningLog* warnings = nullptr);

    TokenCursor cursor;
    // Where skipped tokens, dropped statements and guesses are reported (parse_warnings.h);
    // null when warnings are off.
    WarningLog* const warnings;
    // Parse warnings wait here and go to the log in the order of their places when the
    // parse ends (flush_parse_warnings): they are found out of order (a bracket left open is
    // known only at the end, the text's slips before everything else).
    struct PendingWarning {
        SourcePos at;
        WarningCause cause;
        std::string text;
    };
    std::vector<PendingWarning> pending_warnings;
    // Nesting of the tree being built, counted against depth_limit: max_nesting_depth on
    // the full-size stack, proportionally less on a smaller one.
    std::size_t depth = 0;
    const std::size_t depth_limit;

    // Lists (arguments, elements, blocks) are gathered on these shared stacks and then
    // moved into a vector of exactly their size: one allocation per list instead of one
    // per doubling, and no spare capacity left in the tree. A list in progress owns the
    // entries above the size the stack had when it began; nested lists stack on top.
    std::vector<ExprPtr> expr_stack;
    std::vector<StmtPtr> stmt_stack;
};

// Held while the inside of one bracket pair or block is parsed: checks the host stack and
// counts one level of nesting. Statements and expressions as such count nothing, so every
// construct reaches the same depth: a block, a pair of parentheses, brackets or braces
// (grouping, array, dictionary, argument list, index), a prefix operator and a link of an
// operator or postfix chain are one level each.
class NestingGuard {
public:
    explicit NestingGuard(ParseContext& context);
    ~NestingGuard() { --context_.depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    ParseContext& context_;
};

// For trees a loop builds (operator chains, postfix chains, runs of prefix operators):
// each node that wraps the previous one counts one level, released when the loop's
// function returns.
class ChainDepth {
public:
    explicit ChainDepth(ParseContext& context) : context_(context) {}
    ~ChainDepth() { context_.depth -= links_; }
    void grow();
    ChainDepth(const ChainDepth&) = delete;
    ChainDepth& operator=(const ChainDepth&) = delete;

private:
    ParseContext& context_;
    std::size_t links_ = 0;
};

// Moves the entries above `base` off the stack into a vector of exactly their number.
template <class T> std::vector<T> take_list(std::vector<T>& stack, std::size_t base) {
    std::vector<T> list;
    list.reserve(stack.size() - base);
    for (std::size_t i = base; i < stack.size(); ++i) list.push_back(std::move(stack[i]));
    stack.resize(base);
    return list;
}

// expression_parser.cpp
ExprPtr parse_expression(ParseContext& context);
std::vector<ExprPtr> parse_expression_list(ParseContext& context);

// statement_parser.cpp
StmtPtr parse_statement(ParseContext& context);  // null: the statement was incomplete
StmtList parse_block(ParseContext& context);
std::vector<Symbol> parse_parameter_list(ParseContext& context);

}  // namespace kovrel
