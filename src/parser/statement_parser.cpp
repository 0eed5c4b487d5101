// Statements. The form is chosen by the first token (and, after a NAME, by the single
// token that follows it). When a required token is missing the statement is dropped:
// whatever it had read is discarded, the tokens it consumed stay consumed, and parsing
// goes on with the next token. A ";" after a statement is optional and never required;
// none is taken after a statement that ends with a block.
#include "parser/parse_context.h"
#include "parser/parse_warnings.h"
#include "parser/parser.h"
#include "support/stack_guard.h"

namespace kovrel {

namespace {

using Kind = TokenKind;

void skip_semicolon(TokenCursor& cursor) { cursor.expect(Kind::Semicolon); }

// Reads a NAME if one is next.
bool take_name(TokenCursor& cursor, Symbol& name) {
    if (!cursor.at(Kind::Ident)) return false;
    name = intern(cursor.peek().text());
    cursor.advance();
    return true;
}

// block := "{" statements "}"      (the "{" already consumed; a missing "}" is accepted)
// Inlined into each statement as it was before it reported anything.
[[gnu::always_inline]] inline StmtList parse_braced_rest(ParseContext& context) {
    const std::size_t opener = context.cursor.position() - 1;
    StmtList body = parse_block(context);
    if (!context.cursor.expect(Kind::RBrace)) warn_unclosed(context, opener, Kind::RBrace);
    return body;
}

// Reports the statement starting at `start` as dropped; gives the empty result.
StmtPtr dropped(ParseContext& context, std::size_t start, const char* expected) {
    warn_dropped(context, start, expected);
    return nullptr;
}

// let := "let" NAME "=" expression [";"]
StmtPtr parse_let(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    Symbol name;
    if (!take_name(cursor, name)) return dropped(context, start, "a name after \"let\"");
    if (!cursor.expect(Kind::Eq)) return dropped(context, start, "\"=\" after the name");
    ExprPtr value = parse_expression(context);
    skip_semicolon(cursor);
    return make_stmt<LetStmt>(name, std::move(value));
}

// def := "def" NAME "(" parameters ")" "{" block "}"
StmtPtr parse_def(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    Symbol name;
    if (!take_name(cursor, name)) return dropped(context, start, "a name after \"def\"");
    if (!cursor.expect(Kind::LParen)) return dropped(context, start, "\"(\" after the name");
    std::vector<Symbol> params = parse_parameter_list(context);
    if (!cursor.expect(Kind::RParen)) return dropped(context, start, "\")\" after the parameter names");
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after the parameters");
    StmtList body = parse_braced_rest(context);
    return make_stmt<FunctionDefStmt>(name, std::move(params), std::move(body));
}

// return := "return" [expression] [";"]      no value before "}", ";" or the end
StmtPtr parse_return(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    cursor.advance();
    ExprPtr value;
    const Kind next = cursor.peek_kind();
    if (next != Kind::RBrace && next != Kind::Semicolon && next != Kind::Eof) {
        if (context.warnings != nullptr) [[unlikely]]
            warn_if_return_value_on_next_line(context, cursor.position() - 1);
        value = parse_expression(context);
    }
    skip_semicolon(cursor);
    return make_stmt<ReturnStmt>(std::move(value));
}

// if := "if" expression "{" block "}" [ "else" [ "{" block "}" ] ]
// An "else" not followed by "{" is consumed and gives no else part; what follows is a new
// statement, so «else if» makes a second, independent If.
StmtPtr parse_if(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    ExprPtr condition = parse_expression(context);
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after the condition");
    StmtList then_body = parse_braced_rest(context);
    std::optional<StmtList> else_body;
    if (cursor.expect(Kind::KwElse)) {
        if (cursor.expect(Kind::LBrace)) else_body = parse_braced_rest(context);
        else warn_else_without_brace(context, cursor.position() - 1);
    }
    return make_stmt<IfStmt>(std::move(condition), std::move(then_body), std::move(else_body));
}

// while := "while" expression "{" block "}"
StmtPtr parse_while(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    ExprPtr condition = parse_expression(context);
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after the condition");
    StmtList body = parse_braced_rest(context);
    return make_stmt<WhileStmt>(std::move(condition), std::move(body));
}

// for := "for" NAME "in" expression "{" block "}"
StmtPtr parse_for(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    Symbol variable;
    if (!take_name(cursor, variable)) return dropped(context, start, "a name after \"for\"");
    if (!cursor.expect(Kind::KwIn)) return dropped(context, start, "\"in\" after the name");
    ExprPtr iterable = parse_expression(context);
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after the values");
    StmtList body = parse_braced_rest(context);
    return make_stmt<ForStmt>(variable, std::move(iterable), std::move(body));
}

// arm := ( "_" | expression ) "=>" ( "{" block "}" | expression ) [";"]
// Arms follow each other with nothing or ";" between them. An arm without "=>" is
// dropped; a braceless body is one expression, never a statement.
std::vector<MatchArm> parse_match_arms(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    std::vector<MatchArm> arms;
    while (!cursor.at(Kind::RBrace) && !cursor.at(Kind::Eof)) {
        const std::size_t start = cursor.position();
        ExprPtr pattern;
        if (cursor.at(Kind::Ident) && cursor.peek().text() == "_") cursor.advance();
        else pattern = parse_expression(context);
        if (!cursor.expect(Kind::FatArrow)) {
            if (cursor.skip_if_stuck(start)) warn_skipped(context, start, SkipSite::MatchArm);
            else warn_arm_without_arrow(context, start);
            continue;
        }
        StmtList body;
        if (cursor.expect(Kind::LBrace)) body = parse_braced_rest(context);
        else {
            ExprPtr expr = parse_expression(context);
            StmtPtr stmt = make_stmt<ExprStmt>(std::move(expr));
            set_source_position(*stmt, source_position(*stmt->as<ExprStmt>().expr));
            body.push_back(std::move(stmt));
        }
        skip_semicolon(cursor);
        arms.push_back(MatchArm{std::move(pattern), std::move(body)});
    }
    return arms;
}

// match := "match" expression "{" arms "}"
StmtPtr parse_match(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    ExprPtr subject = parse_expression(context);
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after the value");
    const std::size_t opener = cursor.position() - 1;
    std::vector<MatchArm> arms = parse_match_arms(context);
    if (!cursor.expect(Kind::RBrace)) warn_unclosed(context, opener, Kind::RBrace);
    return make_stmt<MatchStmt>(std::move(subject), std::move(arms));
}

// try := "try" "{" block "}" "catch" NAME "{" block "}"
StmtPtr parse_try(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after \"try\"");
    StmtList body = parse_braced_rest(context);
    Symbol catch_name;
    if (!cursor.expect(Kind::KwCatch)) return dropped(context, start, "\"catch\" after the try block");
    if (!take_name(cursor, catch_name)) return dropped(context, start, "a name after \"catch\"");
    if (!cursor.expect(Kind::LBrace)) return dropped(context, start, "\"{\" after the catch name");
    StmtList handler = parse_braced_rest(context);
    return make_stmt<TryStmt>(std::move(body), catch_name, std::move(handler));
}

// global := "global" NAME [";"]
StmtPtr parse_global(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    cursor.advance();
    Symbol name;
    if (!take_name(cursor, name)) return dropped(context, start, "a name after \"global\"");
    skip_semicolon(cursor);
    return make_stmt<GlobalStmt>(name);
}

bool is_compound_assign(Kind kind) {
    return kind == Kind::PlusEq || kind == Kind::MinusEq || kind == Kind::StarEq || kind == Kind::SlashEq;
}

// assign          := NAME "=" expression [";"]
// compound_assign := NAME ( "+=" | "-=" | "*=" | "/=" ) expression [";"]
// Only the token directly after NAME decides, so «a[0] = 1» is no assignment.
StmtPtr parse_assignment(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const Symbol name = intern(cursor.peek().text());
    const Kind op = cursor.next().kind;
    cursor.advance();
    cursor.advance();
    ExprPtr value = parse_expression(context);
    skip_semicolon(cursor);
    if (op == Kind::Eq) return make_stmt<AssignStmt>(name, std::move(value));
    return make_stmt<CompoundAssignStmt>(op, name, std::move(value));
}

// expression_statement := expression [";"]
// A lone ";" is the statement 0. A token that can neither start nor continue an
// expression yields nothing and is skipped (see TokenCursor::skip_if_stuck).
StmtPtr parse_expression_statement(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    const std::size_t start = cursor.position();
    ExprPtr expr = parse_expression(context);
    skip_semicolon(cursor);
    if (cursor.skip_if_stuck(start)) {
        warn_skipped(context, start, SkipSite::Statement);
        return nullptr;
    }
    return make_stmt<ExprStmt>(std::move(expr));
}

// statement := let | def | return | if | while | for | break | continue | match | try
//            | global | assign | compound_assign | expression_statement
StmtPtr parse_statement_here(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    switch (cursor.peek_kind()) {
        case Kind::KwLet: return parse_let(context);
        case Kind::KwDef: return parse_def(context);
        case Kind::KwReturn: return parse_return(context);
        case Kind::KwIf: return parse_if(context);
        case Kind::KwWhile: return parse_while(context);
        case Kind::KwFor: return parse_for(context);
        case Kind::KwBreak:
            cursor.advance();
            skip_semicolon(cursor);
            return make_stmt<BreakStmt>();
        case Kind::KwContinue:
            cursor.advance();
            skip_semicolon(cursor);
            return make_stmt<ContinueStmt>();
        case Kind::KwMatch: return parse_match(context);
        case Kind::KwTry: return parse_try(context);
        case Kind::KwGlobal: return parse_global(context);
        case Kind::Ident: {
            const Kind after = cursor.next().kind;  // Eof when NAME is the last token
            if (after == Kind::Eq || is_compound_assign(after)) return parse_assignment(context);
            return parse_expression_statement(context);
        }
        // "else", "in" and "catch" have no statement of their own; like every token that
        // cannot start an expression they end up skipped there.
        case Kind::KwElse: case Kind::KwIn: case Kind::KwTrue: case Kind::KwFalse:
        case Kind::KwAnd: case Kind::KwOr: case Kind::KwNot: case Kind::KwCatch:
        case Kind::IntLit: case Kind::FloatLit: case Kind::StrLit:
        case Kind::Plus: case Kind::Star: case Kind::Slash: case Kind::Percent:
        case Kind::StarStar: case Kind::Eq: case Kind::PlusEq: case Kind::MinusEq: case Kind::StarEq:
        case Kind::SlashEq: case Kind::EqEq: case Kind::NotEq: case Kind::Lt: case Kind::Gt:
        case Kind::LtEq: case Kind::GtEq: case Kind::LParen: case Kind::RParen: case Kind::LBrace:
        case Kind::RBrace: case Kind::LBracket: case Kind::RBracket: case Kind::Comma: case Kind::Colon:
        case Kind::Semicolon: case Kind::Arrow: case Kind::FatArrow: case Kind::Dot: case Kind::Question:
        case Kind::Eof:
            return parse_expression_statement(context);
        case Kind::Minus:
            warn_if_dash_comment(context);
            return parse_expression_statement(context);
    }
    return parse_expression_statement(context);
}

}  // namespace

StmtPtr parse_statement(ParseContext& context) {
    check_stack_depth();  // a statement adds no level; the block around it did
    const SourcePos start = context.cursor.source_position();
    StmtPtr stmt = parse_statement_here(context);
    if (stmt) set_source_position(*stmt, start);
    return stmt;
}

// block := { statement }      up to "}" or the end, which is left for the caller
StmtList parse_block(ParseContext& context) {
    NestingGuard guard(context);
    TokenCursor& cursor = context.cursor;
    const std::size_t base = context.stmt_stack.size();
    while (!cursor.at(Kind::RBrace) && !cursor.at(Kind::Eof))
        if (StmtPtr s = parse_statement(context)) context.stmt_stack.push_back(std::move(s));
    return take_list(context.stmt_stack, base);
}

// parameters := { NAME [","] }      stops at the first token that is not a NAME
std::vector<Symbol> parse_parameter_list(ParseContext& context) {
    TokenCursor& cursor = context.cursor;
    std::vector<Symbol> params;
    Symbol name;
    while (take_name(cursor, name)) {
        params.push_back(name);
        cursor.expect(Kind::Comma);
    }
    return params;
}

namespace {

// program := { statement }      up to the end
StmtList parse_statements(ParseContext& context) {
    StmtList program;
    while (!context.cursor.at(Kind::Eof))
        if (StmtPtr s = parse_statement(context)) program.push_back(std::move(s));
    return program;
}

}  // namespace

StmtList parse_program(const std::vector<Token>& tokens, const std::vector<SourcePos>* positions,
                       WarningLog* warnings) {
    ParseContext context(tokens, positions, warnings);
    if (warnings == nullptr) return parse_statements(context);
    warn_about_token_runs(context, tokens, positions);
    StmtList program;
    try {
        program = parse_statements(context);
    } catch (...) {
        // A parse ended by its nesting limit still explains what it had met.
        flush_parse_warnings(context);
        throw;
    }
    flush_parse_warnings(context);
    return program;
}

}  // namespace kovrel
