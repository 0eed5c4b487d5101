#pragma once
// The warning log of one script run or interactive session (`-W` / `--warn`): explains,
// on standard error, the places where the language silently skips, guesses or yields
// null. The script's behaviour, its standard output and its exit status are unchanged.
//
// Each distinct (place, cause) is written once, as one line
//     name:line:column: warning: <what happened>; <what to write instead>
// The first `shown_limit` distinct warnings are written as they come; later distinct ones
// are only counted, and finish() writes "... N more warnings" for them.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "support/source_position.h"

namespace kovrel {

enum class WarningCause : std::uint8_t {
    // Found while parsing.
    SkippedToken,      // a token that can start and end nothing where it stands
    DroppedStatement,  // a statement whose required part is missing, left out whole
    UnclosedBracket,   // a bracket or brace with no closer where one is needed
    ElseIf,            // `else if`: two separate if statements
    ReturnLineBreak,   // `return` at the end of a line returns the next line's expression
    ExponentNotation,  // `1e10`: the number 1, then a name e10
    ForeignComment,    // `//` or `--` at the start of a statement
    // Found while running.
    UnboundCall,        // a call of a name that is neither a built-in nor bound
    TooFewArguments,    // fewer arguments than a built-in needs
    ArgumentKind,       // a built-in argument of a kind it does not take
    OperandKinds,       // an operator on kinds it does not apply to
    NullComparison,     // a comparison with null, which is null
    UnboundName,        // reading a name bound to nothing
    IndexOutOfRange,    // an index outside an array or string
    MissingKey,         // a key a dictionary does not hold
    LogicalNonBoolean,  // `and` / `or` with an operand that is not a Boolean
    DivisionByZero,     // an integer `/` or `%` by zero
    TryCannotFail,      // a `try` whose body has nothing that could fail
};

class WarningLog {
public:
    // Distinct warnings written before the rest are only counted.
    static constexpr std::uint64_t shown_limit = 100;

    // `source_name`: the script's path as given, or "<stdin>" for the interactive loop.
    explicit WarningLog(std::string source_name);

    // Writes the warning (flushing standard output first), unless this cause was already
    // reported at this place. `at` {0, 0} (unknown) leaves the line and column out.
    // Control characters in `text` are written as "?", so a warning stays one line.
    void warn(SourcePos at, WarningCause cause, std::string_view text);

    // "line:column" as warn() would write `at`; "?" when unknown. For
    // a warning that cites a second place.
    std::string place_text(SourcePos at) const;

    // Writes "... N more warnings" when some were only counted; afterwards the count starts
    // again from nothing, so calling it twice writes the line once.
    void finish();

    // Distinct warnings so far, shown or counted.
    std::uint64_t distinct() const { return distinct_; }

private:
    struct Place {
        std::uint32_t line;
        std::uint32_t column;
        WarningCause cause;
        friend bool operator==(const Place&, const Place&) = default;
    };
    struct PlaceHash {
        std::size_t operator()(const Place& place) const noexcept;
    };

    std::string source_name_;
    std::unordered_set<Place, PlaceHash> seen_;
    std::uint64_t distinct_ = 0;
    std::uint64_t unshown_ = 0;
};

}  // namespace kovrel
