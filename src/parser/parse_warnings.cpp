#include "parser/parse_warnings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "support/warnings.h"

namespace kovrel {

namespace {

using Kind = TokenKind;

// How a kind is written in a script; empty for the kinds that carry a payload and for Eof.
std::string_view lexeme(Kind kind) {
    switch (kind) {
        case Kind::KwLet: return "let";
        case Kind::KwDef: return "def";
        case Kind::KwReturn: return "return";
        case Kind::KwIf: return "if";
        case Kind::KwElse: return "else";
        case Kind::KwWhile: return "while";
        case Kind::KwFor: return "for";
        case Kind::KwIn: return "in";
        case Kind::KwBreak: return "break";
        case Kind::KwContinue: return "continue";
        case Kind::KwTrue: return "true";
        case Kind::KwFalse: return "false";
        case Kind::KwAnd: return "and";
        case Kind::KwOr: return "or";
        case Kind::KwNot: return "not";
        case Kind::KwMatch: return "match";
        case Kind::KwTry: return "try";
        case Kind::KwCatch: return "catch";
        case Kind::KwGlobal: return "global";
        case Kind::Plus: return "+";
        case Kind::Minus: return "-";
        case Kind::Star: return "*";
        case Kind::Slash: return "/";
        case Kind::Percent: return "%";
        case Kind::StarStar: return "**";
        case Kind::Eq: return "=";
        case Kind::PlusEq: return "+=";
        case Kind::MinusEq: return "-=";
        case Kind::StarEq: return "*=";
        case Kind::SlashEq: return "/=";
        case Kind::EqEq: return "==";
        case Kind::NotEq: return "!=";
        case Kind::Lt: return "<";
        case Kind::Gt: return ">";
        case Kind::LtEq: return "<=";
        case Kind::GtEq: return ">=";
        case Kind::LParen: return "(";
        case Kind::RParen: return ")";
        case Kind::LBrace: return "{";
        case Kind::RBrace: return "}";
        case Kind::LBracket: return "[";
        case Kind::RBracket: return "]";
        case Kind::Comma: return ",";
        case Kind::Colon: return ":";
        case Kind::Semicolon: return ";";
        case Kind::Arrow: return "->";
        case Kind::FatArrow: return "=>";
        case Kind::Dot: return ".";
        case Kind::Question: return "?";
        case Kind::Ident: case Kind::IntLit: case Kind::FloatLit: case Kind::StrLit: case Kind::Eof:
            return {};
    }
    return {};
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

// A token as a warning names it. String contents are never shown: they may hold anything.
std::string describe(const Token& token) {
    switch (token.kind) {
        case Kind::Ident: return "the name " + std::string(token.text());
        case Kind::IntLit: case Kind::FloatLit: return "a number";
        case Kind::StrLit: return "a string";
        case Kind::Eof: return "the end of the text";
        default: return quoted(lexeme(token.kind));
    }
}

// The statement a keyword begins, as it is written correctly.
std::string_view statement_form(Kind keyword) {
    switch (keyword) {
        case Kind::KwLet: return "let name = value";
        case Kind::KwDef: return "def name(a, b) { ... }";
        case Kind::KwIf: return "if condition { ... }";
        case Kind::KwWhile: return "while condition { ... }";
        case Kind::KwFor: return "for name in values { ... }";
        case Kind::KwMatch: return "match value { pattern => result }";
        case Kind::KwTry: return "try { ... } catch name { ... }";
        case Kind::KwGlobal: return "global name";
        default: return {};
    }
}

bool is_assignment(Kind kind) {
    return kind == Kind::Eq || kind == Kind::PlusEq || kind == Kind::MinusEq || kind == Kind::StarEq ||
           kind == Kind::SlashEq;
}

// "+=" gives "+", and so on; empty for "=".
std::string_view arithmetic_of(Kind assignment) {
    std::string_view op = lexeme(assignment);
    return op.substr(0, op.size() - 1);
}

// An "=" or "+=" after an index or a member: the statement meant to change an element.
std::string element_assignment_text(const TokenCursor& cursor, std::size_t index, Kind op) {
    const std::string written = quoted(lexeme(op));
    const std::string_view arithmetic = arithmetic_of(op);
    if (index >= 1 && cursor.token_at(index - 1).kind == Kind::RBracket) {
        const std::string value = arithmetic.empty() ? "v" : "a[i] " + std::string(arithmetic) + " v";
        return "elements are not assigned to: " + written +
               " after an index is skipped and the array is unchanged; write a = set(a, i, " + value + ")";
    }
    if (index >= 2 && cursor.token_at(index - 1).kind == Kind::Ident && cursor.token_at(index - 2).kind == Kind::Dot) {
        const std::string value = arithmetic.empty() ? "v" : "d.k " + std::string(arithmetic) + " v";
        return "members are not assigned to: " + written +
               " after a member is skipped and the dictionary is unchanged; write d = set(d, \"k\", " + value + ")";
    }
    return {};
}

std::string skipped_text(const TokenCursor& cursor, std::size_t index, SkipSite site) {
    const Kind kind = cursor.token_at(index).kind;
    const std::string token = describe(cursor.token_at(index));
    if (is_assignment(kind)) {
        std::string text = element_assignment_text(cursor, index, kind);
        if (!text.empty()) return text;
        return token + " can only follow a plain name and is skipped; write name " + std::string(lexeme(kind)) +
               " value";
    }
    switch (kind) {
        case Kind::RParen: return token + " has no \"(\" to close and is skipped; remove it or add the missing \"(\"";
        case Kind::RBracket: return token + " has no \"[\" to close and is skipped; remove it or add the missing \"[\"";
        case Kind::RBrace: return token + " has no \"{\" to close and is skipped; remove it or add the missing \"{\"";
        case Kind::KwElse:
            return token + " without an if just before it is skipped; write else { ... } right after the if's \"}\"";
        case Kind::KwCatch:
            return token + " without a try just before it is skipped; write try { ... } catch name { ... }";
        case Kind::KwIn: return token + " outside a for is skipped; write for name in values { ... }";
        default: break;
    }
    if (site == SkipSite::ListItem || site == SkipSite::DictEntry) {
        if (!statement_form(kind).empty() || kind == Kind::KwReturn || kind == Kind::KwBreak ||
            kind == Kind::KwContinue)
            return token + " begins a statement, which cannot stand inside brackets, and is skipped; "
                           "close the bracket left open before it";
    }
    switch (site) {
        case SkipSite::Statement: return token + " cannot start a statement and is skipped; remove it";
        case SkipSite::ListItem:
            return token + " cannot stand in a list and is skipped; separate the items with \",\"";
        case SkipSite::DictEntry:
            return token + " cannot begin a dictionary entry and is skipped (keys are bare names); write name: value";
        case SkipSite::MatchArm:
            return token + " cannot begin a match arm and is skipped; write pattern => result, arms separated by a "
                           "line break or \";\"";
    }
    return token + " is skipped; remove it";
}

// Keeps the warning for flush_parse_warnings.
void note(ParseContext& context, SourcePos at, WarningCause cause, std::string text) {
    context.pending_warnings.push_back(ParseContext::PendingWarning{at, cause, std::move(text)});
}

void note_dash_comment(ParseContext& context, SourcePos at) {
    note(context, at, WarningCause::ForeignComment,
         "\"--\" does not begin a comment: the rest of the line is read as code, with minus signs; "
         "begin a comment with #");
}

}  // namespace

void flush_parse_warnings(ParseContext& context) {
    if (context.warnings == nullptr) return;
    std::vector<ParseContext::PendingWarning>& pending = context.pending_warnings;
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
    for (const auto& warning : pending) context.warnings->warn(warning.at, warning.cause, warning.text);
    pending.clear();
}

void warn_skipped(ParseContext& context, std::size_t index, SkipSite site) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    note(context, cursor.source_position(index), WarningCause::SkippedToken,
         skipped_text(cursor, index, site));
}

void warn_unclosed(ParseContext& context, std::size_t opener, TokenKind closer) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    const std::string open = quoted(lexeme(cursor.token_at(opener).kind));
    const std::string close = quoted(lexeme(closer));
    if (cursor.at(Kind::Eof)) {
        note(context, cursor.source_position(opener), WarningCause::UnclosedBracket,
             "this " + open + " is never closed, so everything after it up to the end belongs "
             "inside it; add the missing " + close);
    } else {
        note(context, cursor.source_position(), WarningCause::UnclosedBracket,
             close + " expected to close the " + open + " at " +
                 context.warnings->place_text(cursor.source_position(opener)) + ", found " +
                 describe(cursor.peek()) + "; add the missing " + close);
    }
}

void warn_if_list_unclosed(ParseContext& context, std::size_t opener) {
    const Kind open = context.cursor.token_at(opener).kind;
    const Kind closer = open == Kind::LParen ? Kind::RParen : Kind::RBracket;
    if (!context.cursor.at(closer)) warn_unclosed(context, opener, closer);
}

void warn_dropped(ParseContext& context, std::size_t start, const char* expected) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    const Kind keyword = cursor.token_at(start).kind;
    note(context, cursor.source_position(start), WarningCause::DroppedStatement,
         "this " + std::string(lexeme(keyword)) + " statement is dropped: " + expected +
             " expected, found " + describe(cursor.peek()) + "; write " +
             std::string(statement_form(keyword)));
}

void warn_key_without_colon(ParseContext& context, std::size_t index) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    const std::string name(cursor.token_at(index).text());
    note(context, cursor.source_position(index), WarningCause::SkippedToken,
         "the key " + name + " has no \":\" after it and is dropped from the dictionary; write " +
             name + ": value");
}

void warn_arm_without_arrow(ParseContext& context, std::size_t start) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    note(context, cursor.source_position(start), WarningCause::SkippedToken,
         "this match arm is dropped: \"=>\" expected after its pattern, found " +
             describe(cursor.peek()) + "; write pattern => result");
}

void warn_else_without_brace(ParseContext& context, std::size_t index) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    if (cursor.at(Kind::KwIf)) {
        note(context, cursor.source_position(index), WarningCause::ElseIf,
             "\"else if\" is read as two separate if statements, so the second tests its condition "
             "whatever the first found; write else { if ... }");
    } else {
        note(context, cursor.source_position(index), WarningCause::SkippedToken,
             "\"else\" without \"{\" after it is skipped and what follows runs whatever the "
             "condition; write else { ... }");
    }
}

void warn_if_return_value_on_next_line(ParseContext& context, std::size_t index) {
    const TokenCursor& cursor = context.cursor;
    const SourcePos at = cursor.source_position(index);
    if (at.line == 0 || cursor.source_position().line <= at.line) return;
    note(context, at, WarningCause::ReturnLineBreak,
         "this return at the end of its line returns the expression on the next line; write "
         "the value on the return's line, or \"return;\" to return nothing");
}

void warn_if_dash_comment(ParseContext& context) {
    if (context.warnings == nullptr) return;
    const TokenCursor& cursor = context.cursor;
    if (!cursor.at(Kind::Minus) || !cursor.next_is(Kind::Minus)) return;
    const SourcePos first = cursor.source_position();
    const SourcePos second = cursor.source_position(cursor.position() + 1);
    if (first.line == 0 || second.line != first.line || second.column != first.column + 1) return;
    note_dash_comment(context, first);
}

void warn_about_token_runs(ParseContext& context, const std::vector<Token>& tokens,
                           const std::vector<SourcePos>* positions) {
    if (context.warnings == nullptr || positions == nullptr || positions->size() != tokens.size()) return;
    const std::vector<SourcePos>& at = *positions;
    auto adjacent = [&at](std::size_t i) {
        return at[i].line != 0 && at[i + 1].line == at[i].line && at[i + 1].column > at[i].column;
    };
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& token = tokens[i];
        const Token& next = tokens[i + 1];
        if (token.kind == Kind::Slash && next.kind == Kind::Slash && adjacent(i) &&
            at[i + 1].column == at[i].column + 1) {
            note(context, at[i], WarningCause::ForeignComment,
                     "\"//\" does not begin a comment: the rest of the line is read as code, two divisions; "
                     "begin a comment with #");
            continue;
        }
        // "--" as the first word of a line: read as two minus signs, the second applied to
        // the line's first word, the first to whatever ended the line before.
        if (token.kind == Kind::Minus && next.kind == Kind::Minus && adjacent(i) &&
            at[i + 1].column == at[i].column + 1 && (i == 0 || at[i - 1].line < at[i].line)) {
            note_dash_comment(context, at[i]);
            continue;
        }
        if ((token.kind != Kind::IntLit && token.kind != Kind::FloatLit) || next.kind != Kind::Ident) continue;
        const std::string_view name = next.text();
        if (name.empty() || (name[0] != 'e' && name[0] != 'E') || !adjacent(i)) continue;
        if (name.find_first_not_of("0123456789", 1) != std::string_view::npos) continue;
        // Between the numeral's start and the name there are only digits and a ".", one byte
        // each, and the name points into the text, so the numeral is the bytes just before it.
        const std::size_t length = at[i + 1].column - at[i].column;
        const std::string_view numeral(next.chars - length, length);
        if (numeral.find_first_not_of("0123456789.") != std::string_view::npos) continue;
        const std::string power = name.size() > 1 ? "pow(10, " + std::string(name.substr(1)) + ")" : "pow(10, n)";
        note(context, at[i], WarningCause::ExponentNotation,
                 std::string(numeral) + std::string(name) + " is the number " + std::string(numeral) +
                     " and then a name " + std::string(name) + ": there is no exponent notation; write the number "
                     "out in full, or use " + power);
    }
}

}  // namespace kovrel
