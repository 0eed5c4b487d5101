// Expressions: precedence climbing over one table of binary levels, a loop for prefix
// operators, a loop for postfix operators, and the primaries.
//
//   level 1  or                      left
//   level 2  and                     left
//   level 3  ==  !=                  left
//   level 4  <  >  <=  >=            left
//   level 5  ..  (range)             at most one, operands from level 6
//   level 6  +  -                    left
//   level 7  *  /  %                 left
//   level 8  **                      left (2 ** 3 ** 2 is 64)
//   level 9  prefix -  not  !        binds tighter than every binary operator
//
// Nothing here reports an error: a missing operand is the integer 0 (consuming nothing),
// a missing closing bracket is passed over.
#include <array>
#include <cstdint>

#include "parser/parse_context.h"
#include "parser/parse_warnings.h"
#include "support/stack_guard.h"

namespace kovrel {

namespace {

constexpr int range_level = 5;
constexpr int operand_level = 9;  // what a prefix, postfix or primary expression counts as

// Binary level of each token kind; 0 for tokens that are no binary operator. The range
// operator is two Dot tokens and is recognised separately.
constexpr std::array<std::uint8_t, token_kind_count> binary_levels = [] {
    std::array<std::uint8_t, token_kind_count> t{};
    auto set = [&t](TokenKind k, std::uint8_t level) { t[static_cast<std::size_t>(k)] = level; };
    set(TokenKind::KwOr, 1);
    set(TokenKind::KwAnd, 2);
    set(TokenKind::EqEq, 3);
    set(TokenKind::NotEq, 3);
    set(TokenKind::Lt, 4);
    set(TokenKind::Gt, 4);
    set(TokenKind::LtEq, 4);
    set(TokenKind::GtEq, 4);
    set(TokenKind::Plus, 6);
    set(TokenKind::Minus, 6);
    set(TokenKind::Star, 7);
    set(TokenKind::Slash, 7);
    set(TokenKind::Percent, 7);
    set(TokenKind::StarStar, 8);
    return t;
}();

ExprPtr parse_unary(ParseContext& context);
ExprPtr parse_postfix(ParseContext& context);
ExprPtr parse_primary(ParseContext& context);
ExprPtr parse_dictionary(ParseContext& context);

ExprPtr missing_operand() { return make_expr<IntegerLiteralExpr>(0); }

// binary(min) := unary { OP binary(level(OP)) }     for each OP whose level is above min
//
// This yields exactly the trees of one function per level: an operator's right operand
// takes every operator that binds tighter, so the loop only meets operators of its own
// level or looser and groups them to the left. The range level is the one exception: a
// range operand must be a level-6 expression, so ".." is taken only while the left operand
// was built by an operator of a level above 5 (or is an operand itself); «a..b..c» stops
// after the first range, and «x == a..b» never becomes a range of a comparison.
ExprPtr parse_binary(ParseContext& context, int min_level) {
    TokenCursor& cursor = context.cursor;
    ExprPtr left = parse_unary(context);
    int left_level = operand_level;
    ChainDepth chain(context);
    for (;;) {
        const TokenKind op = cursor.peek_kind();
        const bool is_range = op == TokenKind::Dot && cursor.next_is(TokenKind::Dot);
        const int level = is_range ? range_level : binary_levels[static_cast<std::size_t>(op)];
        if (level <= min_level) break;  // also every non-operator, whose level is 0
        if (is_range && left_level <= range_level) break;
        cursor.advance();
        if (is_range) cursor.advance();
        chain.grow();
        ExprPtr right = parse_binary(context, level);
        const SourcePos start = source_position(*left);
        left = is_range ? make_expr<RangeExpr>(std::move(left), std::move(right))
                        : make_expr<BinaryExpr>(std::move(left), op, std::move(right));
        set_source_position(*left, start);
        left_level = level;
    }
    return left;
}

bool is_prefix_operator(TokenKind kind) { return kind == TokenKind::Minus || kind == TokenKind::KwNot; }

// unary := { "-" | "not" | "!" } postfix
// A loop rather than recursion, so a long run of prefix operators costs no stack.
ExprPtr parse_unary(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    if (!is_prefix_operator(cursor.peek_kind())) return parse_postfix(context);
    ChainDepth chain(context);
    const std::size_t first = cursor.position();
    while (is_prefix_operator(cursor.peek_kind())) {
        chain.grow();
        cursor.advance();
    }
    std::size_t after_last = cursor.position();
    ExprPtr operand = parse_postfix(context);
    // The operator nearest the operand applies first.
    while (after_last > first) {
        --after_last;
        operand = make_expr<UnaryExpr>(cursor.token_at(after_last).kind, std::move(operand));
        set_source_position(*operand, cursor.source_position(after_last));
    }
    return operand;
}

// postfix := primary { "." NAME | "[" expression "]" | "(" expression_list ")" }
// Only a plain name can be called: an argument list after anything else is read and
// dropped. A "." not followed by a name is left for the range level.
ExprPtr parse_postfix(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    ExprPtr expr = parse_primary(context);
    const SourcePos start = source_position(*expr);  // of every node the chain wraps around it
    ChainDepth chain(context);
    for (;;) {
        const TokenKind kind = cursor.peek_kind();
        if (kind == TokenKind::Dot) {
            if (!cursor.next_is(TokenKind::Ident)) return expr;
            const Symbol name = intern(cursor.next().text());
            const SourcePos name_start = cursor.source_position(cursor.position() + 1);
            cursor.advance();
            cursor.advance();
            chain.grow();
            auto key = make_expr<StringLiteralExpr>(symbol_name(name));
            set_source_position(*key, name_start);
            expr = make_expr<IndexExpr>(std::move(expr), std::move(key));
            set_source_position(*expr, start);
        } else if (kind == TokenKind::LBracket) {
            const std::size_t opener = cursor.position();
            cursor.advance();
            chain.grow();
            ExprPtr index = parse_expression(context);
            if (!cursor.expect(TokenKind::RBracket)) warn_unclosed(context, opener, TokenKind::RBracket);
            expr = make_expr<IndexExpr>(std::move(expr), std::move(index));
            set_source_position(*expr, start);
        } else if (kind == TokenKind::LParen) {
            cursor.advance();
            chain.grow();
            std::vector<ExprPtr> args = parse_expression_list(context);
            cursor.expect(TokenKind::RParen);
            if (expr->kind == ExprKind::Variable) {
                const Symbol callee = expr->as<VariableExpr>().name;
                expr = make_expr<CallExpr>(callee, std::move(args));
                set_source_position(*expr, start);
            }
        } else {
            return expr;
        }
    }
}

ExprPtr parse_primary_here(ParseContext& context);

// A primary starts at its first token, a missing operand where the token it could not use
// starts; a parenthesised expression keeps its own start.
ExprPtr parse_primary(ParseContext& context) {
    const SourcePos start = context.cursor.source_position();
    ExprPtr expr = parse_primary_here(context);
    if (expr->line == 0) set_source_position(*expr, start);
    return expr;
}

// primary := INT | FLOAT | STRING | "true" | "false" | NAME
//          | "(" expression ")" | "[" expression_list "]" | dictionary
// Any other token is a missing operand: the integer 0, with nothing consumed.
ExprPtr parse_primary_here(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const Token& token = cursor.peek();
    switch (token.kind) {
        case TokenKind::IntLit:
            cursor.advance();
            return make_expr<IntegerLiteralExpr>(token.int_value);
        case TokenKind::FloatLit:
            cursor.advance();
            return make_expr<FloatLiteralExpr>(token.float_value);
        case TokenKind::StrLit:
            cursor.advance();
            return make_expr<StringLiteralExpr>(std::string(token.string_value()));
        case TokenKind::KwTrue:
        case TokenKind::KwFalse:
            cursor.advance();
            return make_expr<BooleanLiteralExpr>(token.kind == TokenKind::KwTrue);
        case TokenKind::Ident:
            cursor.advance();
            return make_expr<VariableExpr>(intern(token.text()));
        case TokenKind::LParen: {
            // No node for the parentheses: they only group.
            const std::size_t opener = cursor.position();
            cursor.advance();
            NestingGuard guard(context);
            ExprPtr inner = parse_expression(context);
            if (!cursor.expect(TokenKind::RParen)) warn_unclosed(context, opener, TokenKind::RParen);
            return inner;
        }
        case TokenKind::LBracket: {
            cursor.advance();
            NestingGuard guard(context);
            std::vector<ExprPtr> elements = parse_expression_list(context);
            cursor.expect(TokenKind::RBracket);
            return make_expr<ArrayLiteralExpr>(std::move(elements));
        }
        case TokenKind::LBrace: {
            cursor.advance();
            NestingGuard guard(context);
            return parse_dictionary(context);
        }
        case TokenKind::KwLet: case TokenKind::KwDef: case TokenKind::KwReturn: case TokenKind::KwIf:
        case TokenKind::KwElse: case TokenKind::KwWhile: case TokenKind::KwFor: case TokenKind::KwIn:
        case TokenKind::KwBreak: case TokenKind::KwContinue: case TokenKind::KwAnd: case TokenKind::KwOr:
        case TokenKind::KwNot: case TokenKind::KwMatch: case TokenKind::KwTry: case TokenKind::KwCatch:
        case TokenKind::KwGlobal:
        case TokenKind::Plus: case TokenKind::Minus: case TokenKind::Star: case TokenKind::Slash:
        case TokenKind::Percent: case TokenKind::StarStar:
        case TokenKind::Eq: case TokenKind::PlusEq: case TokenKind::MinusEq: case TokenKind::StarEq:
        case TokenKind::SlashEq: case TokenKind::EqEq: case TokenKind::NotEq: case TokenKind::Lt:
        case TokenKind::Gt: case TokenKind::LtEq: case TokenKind::GtEq:
        case TokenKind::RParen: case TokenKind::RBrace: case TokenKind::RBracket:
        case TokenKind::Comma: case TokenKind::Colon: case TokenKind::Semicolon: case TokenKind::Arrow:
        case TokenKind::FatArrow: case TokenKind::Dot: case TokenKind::Question: case TokenKind::Eof:
            return missing_operand();
    }
    return missing_operand();
}

// dictionary := "{" { NAME ":" expression [","] } "}"      (after the "{")
// Keys are bare names only. A name without ":" is dropped; a token that cannot begin an
// entry is skipped.
ExprPtr parse_dictionary(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t opener = cursor.position() - 1;
    std::vector<DictEntry> entries;
    for (;;) {
        const TokenKind kind = cursor.peek_kind();
        if (kind == TokenKind::RBrace || kind == TokenKind::Eof) {
            if (!cursor.expect(TokenKind::RBrace)) warn_unclosed(context, opener, TokenKind::RBrace);
            return make_expr<DictLiteralExpr>(std::move(entries));
        }
        const std::size_t start = cursor.position();
        if (kind == TokenKind::Ident) {
            const Symbol key = intern(cursor.peek().text());
            cursor.advance();
            if (cursor.expect(TokenKind::Colon)) {
                ExprPtr value = parse_expression(context);
                entries.push_back(DictEntry{key, std::move(value)});
                cursor.expect(TokenKind::Comma);
            } else {
                warn_key_without_colon(context, start);
            }
        }
        if (cursor.skip_if_stuck(start)) warn_skipped(context, start, SkipSite::DictEntry);
    }
}

bool ends_list(TokenKind kind) {
    return kind == TokenKind::RParen || kind == TokenKind::RBracket || kind == TokenKind::RBrace ||
           kind == TokenKind::Eof;
}

}  // namespace

// expression := binary(0)
ExprPtr parse_expression(ParseContext& context) {
    check_stack_depth();  // an expression adds no level; the bracket or operator around it did
    return parse_binary(context, 0);
}

// expression_list := { expression [","] }      up to ")", "]", "}" or the end, not consumed
// Commas are optional; an empty place between two commas is the missing operand 0.
// Every list follows its opening "(" or "[", so the list itself can tell whether it ends
// at the closer its caller will expect (reported here, which keeps the callers small).
std::vector<ExprPtr> parse_expression_list(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t opener = cursor.position() - 1;
    const std::size_t base = context.expr_stack.size();
    while (!ends_list(cursor.peek_kind())) {
        const std::size_t start = cursor.position();
        ExprPtr item = parse_expression(context);
        cursor.expect(TokenKind::Comma);
        if (!cursor.skip_if_stuck(start)) context.expr_stack.push_back(std::move(item));
        else warn_skipped(context, start, SkipSite::ListItem);
    }
    if (context.warnings != nullptr) [[unlikely]] warn_if_list_unclosed(context, opener);
    return take_list(context.expr_stack, base);
}

}  // namespace kovrel
