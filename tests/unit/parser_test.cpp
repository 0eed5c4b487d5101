// The parser, checked through the tree dump: tables of (source, expected tree), the rules
// for odd and broken input, depth limits, and the tree's copy and release.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "parser/ast_dump.h"
#include "parser/parser.h"
#include "parser/symbols.h"
#include "support/fatal.h"
#include "support/stack_guard.h"

namespace kovrel {
namespace {

// The token array is a temporary that is gone once this expression ends. Other tests here dump a
// tree after its tokens have been destroyed, so a tree must own the text it shows.
std::string dump_source(const std::string& source) { return dump_program(parse_program(tokenize(source))); }

struct Case {
    const char* source;
    // Each statement's line ends in a newline, the last one included, so a source that yields no
    // statement expects the empty string.
    const char* expected;  // the dump, one line per top-level statement
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message carries
// the source because the rows have no names.
void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(dump_source(c.source), c.expected) << "source: " << c.source;
}

// Two rows go against common habit: "**" groups to the left, so 2 ** 3 ** 2 is (2 ** 3) ** 2, and
// prefix operators bind tighter than any binary one, so -2 ** 2 squares -2 and "not a == b"
// compares (not a) with b. A missing closing parenthesis is tolerated at the end of the input.
TEST(ExpressionParser, PrecedenceAndGrouping) {
    check_cases({
        {"1 + 2 * 3", "Expr (Binary + (Int 1) (Binary * (Int 2) (Int 3)))\n"},
        {"a - b - c", "Expr (Binary - (Binary - (Var a) (Var b)) (Var c))\n"},
        {"2 ** 3 ** 2", "Expr (Binary ** (Binary ** (Int 2) (Int 3)) (Int 2))\n"},
        {"-2 ** 2", "Expr (Binary ** (Unary - (Int 2)) (Int 2))\n"},
        {"not a == b", "Expr (Binary == (Unary not (Var a)) (Var b))\n"},
        {"a < b < c", "Expr (Binary < (Binary < (Var a) (Var b)) (Var c))\n"},
        {"a or b and c", "Expr (Binary or (Var a) (Binary and (Var b) (Var c)))\n"},
        {"a and b or c and d",
         "Expr (Binary or (Binary and (Var a) (Var b)) (Binary and (Var c) (Var d)))\n"},
        {"a == b != c", "Expr (Binary != (Binary == (Var a) (Var b)) (Var c))\n"},
        {"a <= b == c >= d",
         "Expr (Binary == (Binary <= (Var a) (Var b)) (Binary >= (Var c) (Var d)))\n"},
        {"a * b % c / d",
         "Expr (Binary / (Binary % (Binary * (Var a) (Var b)) (Var c)) (Var d))\n"},
        {"a + b * c ** d - e",
         "Expr (Binary - (Binary + (Var a) (Binary * (Var b) (Binary ** (Var c) (Var d)))) (Var e))\n"},
        {"(1 + 2) * 3", "Expr (Binary * (Binary + (Int 1) (Int 2)) (Int 3))\n"},
        {"(1 + 2", "Expr (Binary + (Int 1) (Int 2))\n"},
        {"-5", "Expr (Unary - (Int 5))\n"},
        {"- - x", "Expr (Unary - (Unary - (Var x)))\n"},
        {"not not x", "Expr (Unary not (Unary not (Var x)))\n"},
        {"!!x", "Expr (Unary not (Unary not (Var x)))\n"},
        {"-not x", "Expr (Unary - (Unary not (Var x)))\n"},
        {"-a[0]", "Expr (Unary - (Index (Var a) (Int 0)))\n"},
        {"-a * b", "Expr (Binary * (Unary - (Var a)) (Var b))\n"},
        {"a * -b", "Expr (Binary * (Var a) (Unary - (Var b)))\n"},
        // No prefix "+": the missing left operand is 0.
        {"+5", "Expr (Binary + (Int 0) (Int 5))\n"},
        {"5 + ;", "Expr (Binary + (Int 5) (Int 0))\n"},
        {"true false", "Expr (Bool true)\nExpr (Bool false)\n"},
        {"2.5 \"hi\\n\"", "Expr (Float 2.5)\nExpr (Str \"hi\\n\")\n"},
    });
}

// A range binds tighter than the comparisons and looser than "+", so 0..n+1 ends at n+1 while a <
// b..c compares a with a range. The first row also pins the lexer: "0..10" must come out as two
// integers around two dots, not as a float beginning "0.".
TEST(ExpressionParser, Ranges) {
    check_cases({
        {"0..10", "Expr (Range (Int 0) (Int 10))\n"},
        {"0 .. 10", "Expr (Range (Int 0) (Int 10))\n"},
        {"x..y", "Expr (Range (Var x) (Var y))\n"},
        {"0..n+1", "Expr (Range (Int 0) (Binary + (Var n) (Int 1)))\n"},
        {"a*b..c", "Expr (Range (Binary * (Var a) (Var b)) (Var c))\n"},
        {"a < b..c", "Expr (Binary < (Var a) (Range (Var b) (Var c)))\n"},
        {"a..b == c", "Expr (Binary == (Range (Var a) (Var b)) (Var c))\n"},
        {"x == a..b", "Expr (Binary == (Var x) (Range (Var a) (Var b)))\n"},
        // At most one range per level: the second ".." starts a new statement whose
        // missing left operand is 0.
        {"a..b..c", "Expr (Range (Var a) (Var b))\nExpr (Range (Int 0) (Var c))\n"},
        {"x == a..b..c",
         "Expr (Binary == (Var x) (Range (Var a) (Var b)))\nExpr (Range (Int 0) (Var c))\n"},
        {"(a..b)..c", "Expr (Range (Range (Var a) (Var b)) (Var c))\n"},
    });
}

// A call node holds a name, not an expression. After anything else an argument list is read and
// dropped: f(a)(b) keeps the first call, a.f(1) just the index. (f)(1) is still a call because
// parentheses leave no node. An empty place between commas counts as the argument 0, while a
// trailing comma adds nothing. A dictionary keeps duplicate keys in source order, so the tree does
// not settle which one wins.
TEST(ExpressionParser, PostfixAndPrimaries) {
    check_cases({
        {"x.y.z", "Expr (Index (Index (Var x) (Str \"y\")) (Str \"z\"))\n"},
        {"a[i][j]", "Expr (Index (Index (Var a) (Var i)) (Var j))\n"},
        // Member access is the same tree as indexing with the name as a string.
        {"p.name", "Expr (Index (Var p) (Str \"name\"))\n"},
        {"p[\"name\"]", "Expr (Index (Var p) (Str \"name\"))\n"},
        {"f(a)(b)", "Expr (Call f (Var a))\n"},
        {"a.f(1)", "Expr (Index (Var a) (Str \"f\"))\n"},
        {"(f)(1)", "Expr (Call f (Int 1))\n"},
        {"f()", "Expr (Call f)\n"},
        {"f(1 2)", "Expr (Call f (Int 1) (Int 2))\n"},
        {"f(1,,2)", "Expr (Call f (Int 1) (Int 0) (Int 2))\n"},
        {"f(1, 2,)", "Expr (Call f (Int 1) (Int 2))\n"},
        {"f(1]", "Expr (Call f (Int 1))\n"},  // the list stops at any closer; "]" is then skipped
        {"[1, 2,]", "Expr (Array (Int 1) (Int 2))\n"},
        {"[]", "Expr (Array)\n"},
        {"[1, [2]]", "Expr (Array (Int 1) (Array (Int 2)))\n"},
        {"{}", "Expr (Dict)\n"},
        {"{a: 1, b: x + 1}", "Expr (Dict a: (Int 1) b: (Binary + (Var x) (Int 1)))\n"},
        {"{a: 1 b: 2}", "Expr (Dict a: (Int 1) b: (Int 2))\n"},
        {"{a: 1, a: 2}", "Expr (Dict a: (Int 1) a: (Int 2))\n"},
        {"{a b: 1}", "Expr (Dict b: (Int 1))\n"},
        {"{a: 1}.a", "Expr (Index (Dict a: (Int 1)) (Str \"a\"))\n"},
        {"[1, 2][0]", "Expr (Index (Array (Int 1) (Int 2)) (Int 0))\n"},
        {"x.", "Expr (Var x)\n"},
        {"x.1", "Expr (Var x)\nExpr (Int 1)\n"},
    });
}

// Separators between statements are optional, since a statement ends where its last expression can
// go no further. "else if" is not a chain: the else is passed over and the second "if" becomes a
// separate statement beside the first, not a branch of it. A bare return has no value node, unlike
// "x =", whose missing value becomes 0. A match arm without braces is stored as a block of one
// statement.
TEST(StatementParser, Forms) {
    check_cases({
        {"", ""},
        {"# only a comment\n/* and a block one */", ""},
        {"let x = 1; let y = x + 1;", "Let x (Int 1)\nLet y (Binary + (Var x) (Int 1))\n"},
        {"let x = 1 let y = x + 1", "Let x (Int 1)\nLet y (Binary + (Var x) (Int 1))\n"},
        {"x = 1 y = 2", "Assign x (Int 1)\nAssign y (Int 2)\n"},
        {"x = ", "Assign x (Int 0)\n"},
        {"x += 2", "CompoundAssign += x (Int 2)\n"},
        {"x -= 1 x *= 2 x /= 3",
         "CompoundAssign -= x (Int 1)\nCompoundAssign *= x (Int 2)\nCompoundAssign /= x (Int 3)\n"},
        {"x == 2", "Expr (Binary == (Var x) (Int 2))\n"},
        {"def f(a, b,) { return a + b }", "FunctionDef f(a, b) { Return (Binary + (Var a) (Var b)) }\n"},
        {"def f() {}", "FunctionDef f() {}\n"},
        {"def f(a b) { g() }", "FunctionDef f(a, b) { Expr (Call g) }\n"},
        {"if a { }", "If (Var a) {}\n"},
        {"if a { } else { }", "If (Var a) {} else {}\n"},
        {"if a { x() } else if b { y() }", "If (Var a) { Expr (Call x) }\nIf (Var b) { Expr (Call y) }\n"},
        {"while x < 3 { x += 1 }", "While (Binary < (Var x) (Int 3)) { CompoundAssign += x (Int 1) }\n"},
        {"for i in 0..3 { print(i) }", "For i in (Range (Int 0) (Int 3)) { Expr (Call print (Var i)) }\n"},
        {"match v { 1 => print(\"one\"); _ => { print(\"other\") } }",
         "Match (Var v) { (Int 1) => { Expr (Call print (Str \"one\")) }; _ => { Expr (Call print (Str \"other\")) } }\n"},
        {"match v { _ => x }", "Match (Var v) { _ => { Expr (Var x) } }\n"},
        {"match v { }", "Match (Var v) {}\n"},
        {"try { f() } catch e { print(e) }", "Try { Expr (Call f) } catch e { Expr (Call print (Var e)) }\n"},
        {"return", "Return\n"},
        {"return;", "Return\n"},
        {"return 0", "Return (Int 0)\n"},
        {"def f() { return }", "FunctionDef f() { Return }\n"},
        {"break; continue", "Break\nContinue\n"},
        {"global g;", "Global g\n"},
        // A ";" after a block is a statement of its own, the integer 0.
        {"if a { } ;", "If (Var a) {}\nExpr (Int 0)\n"},
        // No block statement: "{" begins a dictionary, whose non-entries are skipped.
        {"{ print(1) }", "Expr (Dict)\n"},
        // Missing final braces are passed over.
        {"def f() { if x { print(1)", "FunctionDef f() { If (Var x) { Expr (Call print (Int 1)) } }\n"},
    });
}

// What was already read of a broken statement is lost, and reading resumes at the token that did
// not fit. In "if x print(1)" the "if" and its condition vanish and the call stands alone. A try
// without a catch loses its whole body. After "for i" the 0 is read as an expression and the
// braces, no longer a block, as an empty dictionary.
TEST(StatementParser, IncompleteStatementsAreDroppedAndTheRestIsRead) {
    check_cases({
        {"try { f() }", ""},
        {"try { f() } x = 1", "Assign x (Int 1)\n"},
        {"if x print(1)", "Expr (Call print (Int 1))\n"},
        {"while x print(x)", "Expr (Call print (Var x))\n"},
        {"let x", ""},
        {"let = 5", "Expr (Int 5)\n"},
        {"global", ""},
        {"for i 0 { }", "Expr (Int 0)\nExpr (Dict)\n"},
        {"def f(a, 1) { }", "Expr (Int 1)\nExpr (Dict)\n"},
        {"return }", "Return\n"},
    });
}

// One token that can neither start nor continue anything is skipped, wherever it stands,
// and everything after it is kept.
TEST(ParserProgress, UnusableTokensAreSkippedOneByOne) {
    // Assignment takes a plain name on its left, so in "a[0] = 1" the "=" is the unusable token
    // and the 1 becomes a statement. Skipping differs from a missing operand: in "x += += 1" the
    // first operator gets the value 0, the second is then skipped without leaving a node, and 1 is
    // read on its own.
    check_cases({
        {"a[0] = 1", "Expr (Index (Var a) (Int 0))\nExpr (Int 1)\n"},
        {"a.b = 1", "Expr (Index (Var a) (Str \"b\"))\nExpr (Int 1)\n"},
        {"match v { 1 => a, 2 => b }", "Match (Var v) { (Int 1) => { Expr (Var a) }; (Int 2) => { Expr (Var b) } }\n"},
        {"match v { , }", "Match (Var v) {}\n"},
        {"match v { x y => 1 }", "Match (Var v) { (Var y) => { Expr (Int 1) } }\n"},
        {"{1: 2}", "Expr (Dict)\n"},
        {"{a: 1, \"b\": 2, c: 3}", "Expr (Dict a: (Int 1) c: (Int 3))\n"},
        {"f(1 ? 2)", "Expr (Call f (Int 1) (Int 2))\n"},
        {"[1 = 2]", "Expr (Array (Int 1) (Int 2))\n"},
        {")))", ""},
        {"))) x = 1", "Assign x (Int 1)\n"},
        {"else in catch -> => ? : , ] } x", "Expr (Var x)\n"},
        {"x += += 1", "CompoundAssign += x (Int 0)\nExpr (Int 1)\n"},
        {"if a { = } else { , }", "If (Var a) {} else {}\n"},
    });
}

// Token arrays the lexer would not produce: no Eof at the end, or an Eof in the middle.
TEST(ParserProgress, TokenArraysWithoutFinalEof) {
    // With no Eof to stop at, the parser must treat any read past the end of the array as Eof; the
    // empty array is the extreme case and gives an empty program.
    const Token x = Token::ident("x"), a = Token::ident("a");
    const Token eq = Token::simple(TokenKind::Eq), dot = Token::simple(TokenKind::Dot);
    const Token eof = Token::simple(TokenKind::Eof);
    struct TokenCase {
        std::vector<Token> tokens;
        const char* expected;
    };
    const TokenCase cases[] = {
        {{}, ""},
        {{x}, "Expr (Var x)\n"},
        {{x, eq}, "Assign x (Int 0)\n"},
        {{x, eof, a}, "Expr (Var x)\n"},  // parsing ends at the first Eof
        {{Token::simple(TokenKind::KwReturn)}, "Return\n"},
        // A range needs a second real "." token; the Eof substitute does not count.
        {{a, dot}, "Expr (Var a)\n"},
        {{a, dot, dot}, "Expr (Range (Var a) (Int 0))\n"},
        {{Token::simple(TokenKind::RParen)}, ""},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(dump_program(parse_program(c.tokens)), c.expected);
}

// There is no expected tree here. A parser that fails to move past some token shows up as a test
// that hangs or runs out of memory, not as a failed check, so any new loop in the parser has to
// consume a token or leave on each turn.
TEST(ParserProgress, RandomTokenStreamsTerminate) {
    // The seed makes a failure repeatable with the same standard library. The generator's output
    // is fixed by the standard, but that of uniform_int_distribution is not, so another library
    // may draw other streams.
    std::mt19937 rng(20240611);
    // Both bounds are inclusive, and the cast below relies on the token kinds being numbered
    // without gaps from 0 to token_kind_count - 1.
    std::uniform_int_distribution<int> kind_dist(0, token_kind_count - 1);
    for (int round = 0; round < 3000; ++round) {
        std::vector<Token> tokens;
        const int length = 1 + static_cast<int>(rng() % 80);
        for (int i = 0; i < length; ++i) {
            auto kind = static_cast<TokenKind>(kind_dist(rng));
            // Parsing ends at the first Eof, so leaving them all in would cut many streams short.
            // Three out of four are turned into dots, which take part in both ranges and member
            // access.
            if (kind == TokenKind::Eof && rng() % 4 != 0) kind = TokenKind::Dot;  // an Eof now and then
            Token t = Token::simple(kind);
            // Identifiers, strings and integers are given a value to dump. One name in three is
            // "_", so that match arms also meet the wildcard.
            if (kind == TokenKind::Ident) t = Token::ident((rng() % 3 == 0) ? "_" : "n");
            if (kind == TokenKind::StrLit) t = Token::string("s");
            if (kind == TokenKind::IntLit) t.int_value = 7;
            tokens.push_back(t);
        }
        // Even rounds end in Eof and odd rounds do not, so both ways of reaching the end are
        // exercised equally often.
        if (round % 2 == 0) tokens.push_back(Token::simple(TokenKind::Eof));
        StmtList program = parse_program(tokens);
        // Whatever was read can be dumped and copied.
        EXPECT_EQ(dump_program(clone(program)), dump_program(program));
    }
}

// Every node starts where its first token does (a binary or postfix node where its left
// operand does, a missing operand where the token it could not use starts); lines and
// columns count characters from 1, across comments and strings that span lines.
TEST(SourcePositions, EveryNodeRecordsWhereItStarts) {
    // In the second row the accented letter is two bytes but one column: the string fills columns
    // 1 to 7, "+" is at 9 and x at 11, where counting bytes would give 12. A tab is also one
    // column, which puts print at 2:2. Parentheses do not move a node's start, so the range in
    // "(a)..[" begins at a, 1:2. When editing that literal, note that a hex escape swallows any
    // hex digit that follows it.
    const std::vector<Case> cases = {
        {"let x = 1 + y", "@1:1 Let x (@1:9 Binary + (@1:9 Int 1) (@1:13 Var y))\n"},
        {"\"h\xc3\xa9llo\" + x", "@1:1 Expr (@1:1 Binary + (@1:1 Str \"h\xc3\xa9llo\") (@1:11 Var x))\n"},
        {"if a {\n\tprint(-b)\n}",
         "@1:1 If (@1:4 Var a) { @2:2 Expr (@2:2 Call print (@2:8 Unary - (@2:9 Var b))) }\n"},
        {"p.name[0]", "@1:1 Expr (@1:1 Index (@1:1 Index (@1:1 Var p) (@1:3 Str \"name\")) (@1:8 Int 0))\n"},
        {"(a)..[b, {k: 1}]",
         "@1:1 Expr (@1:2 Range (@1:2 Var a) (@1:6 Array (@1:7 Var b) (@1:10 Dict k: (@1:14 Int 1))))\n"},
        {"match x { 1 => f() }", "@1:1 Match (@1:7 Var x) { (@1:11 Int 1) => { @1:16 Expr (@1:16 Call f) } }\n"},
        {"/* a\nb */ x = \"s\ntr\" y", "@2:6 Assign x (@2:10 Str \"s\\ntr\")\n@3:5 Expr (@3:5 Var y)\n"},
        {"let x =", "@1:1 Let x (@1:8 Int 0)\n"},
    };
    for (const Case& c : cases) {
        // The position list belongs to one token array, so each source starts with a fresh one,
        // and the parser is given the pair from the same tokenize call.
        std::vector<SourcePos> positions;
        const std::vector<Token> tokens = tokenize(c.source, &positions);
        const StmtList program = parse_program(tokens, &positions);
        EXPECT_EQ(dump_program(program, true), c.expected) << "source: " << c.source;
        // The other checks of clone dump without positions, so a copy that lost them would be
        // noticed only here.
        EXPECT_EQ(dump_program(clone(program), true), c.expected) << "copy of: " << c.source;
    }
    // Without positions from the lexer, every node says "not known".
    EXPECT_EQ(dump_program(parse_program(tokenize("f(1)")), true), "@0:0 Expr (@0:0 Call f (@0:0 Int 1))\n");
}

// Interned names outlast a single test, so the table may already hold names from others. The
// checks therefore compare symbols with each other and never expect a particular number. The
// second loop must find each name again, not add it, after 5,000 insertions have made the table
// grow.
TEST(ParserNames, InterningIsStableAcrossGrowth) {
    const Symbol first = intern("alpha");
    std::vector<Symbol> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back(intern("name_" + std::to_string(i)));
    EXPECT_EQ(intern("alpha"), first);
    EXPECT_EQ(symbol_name(first), "alpha");
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(intern("name_" + std::to_string(i)), ids[i]);
        EXPECT_EQ(symbol_name(ids[i]), "name_" + std::to_string(i));
    }
    EXPECT_NE(intern("a"), intern("b"));
    // The empty string is a name like any other and needs a symbol of its own.
    EXPECT_NE(intern(""), intern("a"));
}

// Names crafted to share the low bits of an unkeyed hash (the one the table once used, kept
// here only to make them) must not line up in one cluster: interning n of them walked about
// n slots each, so parsing such a script was quadratic.
TEST(ParserNames, CraftedCollisionsStayShort) {
    // The bytes are packed into one 64-bit word, the first in the lowest place. The shift reaches
    // 48 for the seven-letter names made below; a name of nine or more bytes would shift by 64,
    // which is undefined.
    const auto unkeyed_hash = [](std::string_view name) {
        std::uint64_t h = 0xcbf29ce484222325ULL ^ name.size();
        std::uint64_t tail = 0;
        for (std::size_t i = 0; i < name.size(); ++i) tail |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
        h = (h ^ tail) * 0x9e3779b97f4a7c15ULL;
        return h ^ (h >> 31);
    };
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz";
    std::size_t made = 0;
    // About one candidate in 4,096 passes the filter below, so 3,000 names take some 12 million
    // turns. That is well within the 26^6, about 309 million, names that six letters can spell
    // before they repeat.
    for (std::uint32_t n = 0; made < 3000; ++n) {
        std::string name = "c";  // seven letters: the hash above handles names shorter than 8
        // Writes n in base 26 with the lowest digit first, so different n give different names: 27
        // has the digits 1, 1, 0, 0, 0, 0 and becomes "cbbaaaa".
        for (std::uint32_t rest = n, i = 0; i < 6; ++i, rest /= 26) name.push_back(alphabet[rest % 26]);
        // Keeps the names whose low 12 bits are all zero; in a table indexed by those bits they
        // would all ask for the same slot.
        if ((unkeyed_hash(name) & 0xFFF) != 0) continue;
        intern(name);
        ++made;
    }
    // If the names still lined up, the longest walk would be near 3,000 slots. The bound of 100
    // leaves room for ordinary clustering and for names interned by other tests.
    EXPECT_LT(longest_symbol_probe(), 100u);
}

TEST(SyntaxTree, DeepCopyOutlivesTheOriginal) {
    // The source nests blocks in else branches, loops, match arms and catch bodies, and
    // expressions in arrays and dictionaries, so a copy that shares a child in one of these places
    // is exposed.
    const char* source =
        "let a = [1, 2.5, \"s\", true, {k: -x}] def f(p, q) { if p { return q[0] } else { while 1 { break } } "
        "for i in 0..3 { continue } match p { 1 => q; _ => { global g } } try { h() } catch e { e += 1 } } "
        "f(a.k, not 1 ** 2)";
    // Declared outside the inner block so that it is still alive when the original is destroyed at
    // the closing brace. The original's dump is taken before that, as text.
    StmtList copy;
    std::string original_dump;
    {
        StmtList original = parse_program(tokenize(source));
        original_dump = dump_program(original);
        copy = clone(original);
    }
    EXPECT_EQ(dump_program(copy), original_dump);
}

// Runs a parse on the interpreter's large stack, as the real program does.
std::string parse_on_big_stack(const std::string& source, StmtList* keep = nullptr) {
    std::string result;
    run_on_big_stack([&] {
        // The error is caught inside the callback, so it need not travel out through the stack
        // switch; its message becomes the result that callers compare with "ok".
        try {
            StmtList program = parse_program(tokenize(source));
            result = "ok";
            // With `keep` the tree moves to the caller, who then releases it on its own stack.
            // Without it, the tree is released here, still on the large stack.
            if (keep) *keep = std::move(program);
        } catch (const FatalError& e) {
            result = e.what();
        }
        return 0;
    });
    return result;
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// make(n) returns a source nested exactly n levels deep; the limit test depends on that count
// being exact, so a new case must not add a level of its own.
struct DeepCase {
    const char* name;
    std::function<std::string(std::size_t)> make;
    bool check_limit;    // each counting site once, and every chain (cheap: no recursion)
    bool builds_depth;   // the tree is as deep as the text is nested
};

// Chains count as nesting although their text is flat: 1+1+1 is ((1+1)+1), so n repeats of "+1"
// give n Binary nodes, one inside the other. The last flag just selects cases for the release
// test; false does not mean a flat tree, as nested dictionaries show.
const DeepCase deep_cases[] = {
    {"parentheses", [](std::size_t n) { return repeat("(", n) + "1" + repeat(")", n); }, true, false},
    {"arrays", [](std::size_t n) { return repeat("[", n) + repeat("]", n); }, false, true},
    {"dictionaries", [](std::size_t n) { return repeat("{a:", n) + "1" + repeat("}", n); }, false, false},
    {"call arguments", [](std::size_t n) { return repeat("f(", n) + repeat(")", n); }, false, false},
    {"blocks", [](std::size_t n) { return repeat("if x {", n) + repeat("}", n); }, true, true},
    {"function bodies", [](std::size_t n) { return repeat("def f() {", n) + repeat("}", n); }, false, true},
    {"prefix operators", [](std::size_t n) { return repeat("-", n) + "x"; }, true, true},
    {"operator chain", [](std::size_t n) { return "1" + repeat("+1", n); }, true, true},
    {"power chain", [](std::size_t n) { return "2" + repeat("**2", n); }, true, false},
    {"index chain", [](std::size_t n) { return "a" + repeat("[0]", n); }, true, false},
    {"member chain", [](std::size_t n) { return "a" + repeat(".b", n); }, true, true},
};

TEST(ParserDepth, TenThousandLevelsParse) {
    for (const DeepCase& c : deep_cases) EXPECT_EQ(parse_on_big_stack(c.make(10000)), "ok") << c.name;
}

// The limit itself parses and one level more does not, whatever the construct: each case
// nests exactly n levels (a statement or expression adds none of its own).
TEST(ParserDepth, TheLimitIsTheSameForEveryConstruct) {
    for (const DeepCase& c : deep_cases) {
        if (!c.check_limit) continue;
        EXPECT_EQ(parse_on_big_stack(c.make(max_nesting_depth)), "ok") << c.name;
        // The exact message matters, since a failure for another reason would also be something
        // other than "ok". The error is thrown with much of the tree already built, so this also
        // exercises its release during unwinding.
        EXPECT_EQ(parse_on_big_stack(c.make(max_nesting_depth + 1)), "maximum nesting depth exceeded") << c.name;
    }
}

// Runs `body` on a thread with a deliberately small stack.
void run_on_small_stack(const std::function<void()>& body) {
    // std::thread offers no way to choose a stack size, hence pthreads. The ASSERT macros return
    // from this helper alone, so after a failure in it the calling test carries on.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{256} << 10), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create wants,
    // so the body has to travel through the void pointer argument.
    auto run = [](void* raw) -> void* {
        (*static_cast<const std::function<void()>*>(raw))();
        return nullptr;
    };
    // The thread borrows `body` by address. That holds because the join below waits for it to
    // finish before the caller's object can go away.
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
}

TEST(ParserDepth, DeepTreesAreReleasedWithoutRecursion) {
    // Built on the large stack, released on a 256 KiB one, which a recursive release of
    // these 25,000-level trees would overflow.
    for (const DeepCase& c : deep_cases) {
        if (!c.builds_depth) continue;
        StmtList program;
        ASSERT_EQ(parse_on_big_stack(c.make(max_nesting_depth / 4), &program), "ok") << c.name;
        // 256 KiB shared among 25,000 levels is about 10 bytes each, too little for one call frame
        // per level, so a recursive release would crash the process here. Clearing inside the
        // thread matters: the list is empty by the time its destructor runs on the test's own
        // stack.
        run_on_small_stack([&program] { program.clear(); });
    }
}

// A plain one-function-per-level reading of the operator grammar, to cross-check the
// table-driven parser on random operator soup. It produces the dump text directly.
class ReferenceExpressionParser {
public:
    explicit ReferenceExpressionParser(const std::vector<Token>& tokens) : tokens_(tokens) {}

    // When level(1) returns without having moved, its "(Int 0)" stands for a token that cannot
    // start an expression: the text is thrown away and one token skipped. For "+5" the operator
    // was consumed, so the 0 on its left stays in the result.
    std::string program() {
        std::string out;
        while (kind() != TokenKind::Eof) {
            const std::size_t start = pos_;
            std::string e = level(1);
            if (pos_ == start) {
                ++pos_;
                continue;
            }
            out += "Expr " + e + "\n";
        }
        return out;
    }

private:
    // Reads past the end give Eof, so callers may look ahead without checking the length first.
    TokenKind kind(std::size_t ahead = 0) const {
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead].kind : TokenKind::Eof;
    }

    static std::string binary(const char* op, const std::string& l, const std::string& r) {
        return std::string("(Binary ") + op + " " + l + " " + r + ")";
    }

    // Reads an expression whose operators bind at least as tightly as level n, from 1 for "or" to
    // 8 for "**"; level 9 is the prefix operators. For a + b * c, level 6 gets a from level 7,
    // takes the "+", and level 7 then returns b * c whole as the right operand.
    std::string level(int n) {
        using K = TokenKind;
        struct Op { K kind; const char* text; };
        // The row number is the level, so the empty rows 0 and 5 hold their places; the range at
        // level 5 is handled apart because its operator is two tokens.
        static const std::vector<std::vector<Op>> ops = {
            {}, {{K::KwOr, "or"}}, {{K::KwAnd, "and"}}, {{K::EqEq, "=="}, {K::NotEq, "!="}},
            {{K::Lt, "<"}, {K::Gt, ">"}, {K::LtEq, "<="}, {K::GtEq, ">="}}, {},
            {{K::Plus, "+"}, {K::Minus, "-"}}, {{K::Star, "*"}, {K::Slash, "/"}, {K::Percent, "%"}},
            {{K::StarStar, "**"}}};
        if (n == 9) return prefix();
        // There is no loop here, which gives one range per level: for a..b..c this returns after
        // b, and program() starts a new expression at the second pair of dots with 0 on its left.
        if (n == 5) {
            std::string left = level(6);
            if (kind() == K::Dot && pos_ + 1 < tokens_.size() && kind(1) == K::Dot) {
                pos_ += 2;
                return "(Range " + left + " " + level(6) + ")";
            }
            return left;
        }
        std::string left = level(n + 1);
        // Folding each result into `left` makes the operators of a level group to the left, "**"
        // included. The right operand comes from the next level up, so it cannot swallow another
        // operator of this one.
        for (;;) {
            const Op* found = nullptr;
            for (const Op& op : ops[n])
                if (op.kind == kind()) found = &op;
            if (!found) return left;
            ++pos_;
            left = binary(found->text, left, level(n + 1));
        }
    }

    std::string prefix() {
        // The comma operator finishes the increment before the recursive call reads the next
        // token. Postfix forms are read inside that call, so -a[0] negates the indexed value.
        if (kind() == TokenKind::Minus) return ++pos_, "(Unary - " + prefix() + ")";
        if (kind() == TokenKind::KwNot) return ++pos_, "(Unary not " + prefix() + ")";
        std::string e = primary();
        for (;;) {
            // A dot counts as member access only before an identifier. In a..b the next token is
            // another dot, so the loop ends and level 5 sees both dots.
            if (kind() == TokenKind::Dot && pos_ + 1 < tokens_.size() && kind(1) == TokenKind::Ident) {
                e = "(Index " + e + " (Str \"" + std::string(tokens_[pos_ + 1].text()) + "\"))";
                pos_ += 2;
            } else if (kind() == TokenKind::LParen) {
                ++pos_;
                std::string args = list();
                if (kind() == TokenKind::RParen) ++pos_;
                // The dump text itself tells whether the callee is a plain name. "(Var a)" has 7
                // characters, so substr(5, 1) takes out "a" and the result is "(Call a" with the
                // arguments. For any other callee the arguments have been consumed but `e` stays
                // as it was.
                if (e.rfind("(Var ", 0) == 0) e = "(Call " + e.substr(5, e.size() - 6) + args + ")";
            } else if (kind() == TokenKind::LBracket) {
                ++pos_;
                // For a[] this returns "(Int 0)" without moving, so an empty index reads as 0.
                std::string index = level(1);
                if (kind() == TokenKind::RBracket) ++pos_;
                e = "(Index " + e + " " + index + ")";
            } else {
                return e;
            }
        }
    }

    // Elements up to a closer, each preceded by a space; stuck tokens are skipped.
    std::string list() {
        // Stops at either kind of closer and leaves it for the caller, which consumes only its
        // own: in "f(1]" the "]" remains and is skipped later. Commas get no treatment of their
        // own; the random input has none, and adding them would call for the empty-place rule that
        // f(1,,2) shows.
        std::string items;
        while (kind() != TokenKind::RParen && kind() != TokenKind::RBracket && kind() != TokenKind::Eof) {
            const std::size_t start = pos_;
            std::string item = level(1);
            if (pos_ == start) ++pos_;
            else items += " " + item;
        }
        return items;
    }

    std::string primary() {
        switch (kind()) {
            case TokenKind::Ident: return "(Var " + std::string(tokens_[pos_++].text()) + ")";
            case TokenKind::IntLit: return "(Int " + std::to_string(tokens_[pos_++].int_value) + ")";
            case TokenKind::LParen: {
                ++pos_;
                std::string inner = level(1);
                if (kind() == TokenKind::RParen) ++pos_;
                return inner;
            }
            case TokenKind::LBracket: {
                ++pos_;
                std::string items = list();
                if (kind() == TokenKind::RBracket) ++pos_;
                return "(Array" + items + ")";
            }
            // Nothing is consumed, and callers depend on that: an unmoved position is how
            // program() and list() recognise a token they have to skip.
            default: return "(Int 0)";
        }
    }

    // A reference, so the token array must outlive the parser.
    const std::vector<Token>& tokens_;
    std::size_t pos_ = 0;
};

TEST(ExpressionParser, AgreesWithOneFunctionPerLevelOnRandomInput) {
    using K = TokenKind;
    // Holds just tokens that the reference grammar reads; an "=" or "{" would bring in assignments
    // or dictionaries, which it does not know. The dot is listed twice because a range needs two
    // in a row: a pair comes up with chance (2/22)^2, or 1 in 121.
    const std::vector<Token> alphabet = {
        Token::ident("a"), Token::ident("b"), Token::integer(1), Token::integer(2),
        Token::simple(K::KwOr), Token::simple(K::KwAnd), Token::simple(K::EqEq), Token::simple(K::NotEq),
        Token::simple(K::Lt), Token::simple(K::GtEq), Token::simple(K::Plus), Token::simple(K::Minus),
        Token::simple(K::Star), Token::simple(K::Percent), Token::simple(K::StarStar), Token::simple(K::KwNot),
        Token::simple(K::Dot), Token::simple(K::Dot), Token::simple(K::LParen), Token::simple(K::RParen),
        Token::simple(K::LBracket), Token::simple(K::RBracket),
    };
    // The raw generator output is reduced with "%" instead of going through a distribution, so the
    // same inputs are drawn with every standard library.
    std::mt19937 rng(7);
    for (int round = 0; round < 5000; ++round) {
        std::vector<Token> tokens;
        // From 1 to 16 tokens, which also keeps the reference's unguarded recursion shallow.
        const int length = 1 + static_cast<int>(rng() % 16);
        for (int i = 0; i < length; ++i) tokens.push_back(alphabet[rng() % alphabet.size()]);
        tokens.push_back(Token::simple(K::Eof));
        std::string expected = ReferenceExpressionParser(tokens).program();
        std::string shown;
        for (const Token& t : tokens) shown += std::string(token_kind_name(t.kind)) + " ";
        // The first disagreement ends the test. The message lists the token kinds, enough to
        // rebuild the shape of the input, though not which name or integer was drawn.
        ASSERT_EQ(dump_program(parse_program(tokens)), expected) << shown;
    }
}

}  // namespace
}  // namespace kovrel
