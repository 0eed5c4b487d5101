#pragma once
// A read-only position over the lexer's token array, shared by the statement and the
// expression parser.
#include <cstddef>
#include <vector>

#include "support/source_position.h"
#include "lexer/token.h"

namespace kovrel {

class TokenCursor {
public:
    // `positions`, when not null, holds the start of each token, index for index.
    TokenCursor(const std::vector<Token>& tokens, const std::vector<SourcePos>* positions)
        : tokens_(tokens.data()), size_(tokens.size()),
          positions_(positions != nullptr && positions->size() == tokens.size() ? positions->data() : nullptr) {}

    // The current token; at or past the end of the array a fixed Eof, so every loop that
    // stops at Eof terminates even when the position has run past the array.
    const Token& peek() const { return position_ < size_ ? tokens_[position_] : eof_token(); }
    TokenKind peek_kind() const { return peek().kind; }
    bool at(TokenKind kind) const { return peek_kind() == kind; }

    // True when the token after the current one exists in the array and has this kind.
    // The Eof substitute past the end does not count as a token here.
    bool next_is(TokenKind kind) const { return position_ + 1 < size_ && tokens_[position_ + 1].kind == kind; }
    const Token& next() const { return position_ + 1 < size_ ? tokens_[position_ + 1] : eof_token(); }

    void advance() { ++position_; }

    // Consumes the current token if it has this kind. Every caller passes a punctuation or
    // keyword kind, which carries no payload, so comparing kinds is comparing tokens.
    bool expect(TokenKind kind) {
        if (peek_kind() != kind) return false;
        ++position_;
        return true;
    }

    std::size_t position() const { return position_; }
    // Where the token at `position` starts; {0, 0} without positions. Past the end of the
    // array, where the last token (Eof) starts.
    SourcePos source_position(std::size_t position) const {
        if (positions_ == nullptr || size_ == 0) return {};
        return positions_[position < size_ ? position : size_ - 1];
    }
    SourcePos source_position() const { return source_position(position_); }
    // A token already passed, by its position (for operators read before their operand).
    const Token& token_at(std::size_t position) const { return position < size_ ? tokens_[position] : eof_token(); }

    // Progress on unparseable input. Some tokens can start nothing and end nothing where
    // they stand: "=" after an index or member, ")" "]" "," ":" "->" "=>" "?", a lone ".",
    // "else" "in" "catch" without their statement, "+=" and friends after anything but a
    // name, a "}" outside any block, an entry of a dictionary that does not begin with a
    // name. Reading them yields no node and consumes nothing, so a loop that expects one
    // item per turn would spin forever. Every such loop (program, block, match arms,
    // argument and element lists, dictionary entries) therefore calls this at the end of a
    // turn: if the turn consumed no token, exactly that one token is skipped and the loop
    // goes on with the rest, which is kept.
    // Returns true when it had to skip (the turn produced nothing to keep).
    bool skip_if_stuck(std::size_t turn_start) {
        if (position_ != turn_start) return false;
        ++position_;
        return true;
    }

private:
    static const Token& eof_token() {
        static const Token eof = Token::simple(TokenKind::Eof);
        return eof;
    }

    const Token* tokens_;
    std::size_t size_;
    const SourcePos* positions_;
    std::size_t position_ = 0;
};

}  // namespace kovrel
