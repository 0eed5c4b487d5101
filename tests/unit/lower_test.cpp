// Lowering: what the execution tree knows that the parsed tree does not, and what it keeps.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "builtins/builtin_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/lower.h"
#include "lexer/lexer.h"
#include "parser/parser.h"

namespace kovrel {
namespace {

LoweredBlock lower_source(const std::string& source, bool general = false) {
    std::vector<SourcePos> positions;
    const std::vector<Token> tokens = tokenize(source, &positions);
    LoweringOptions options;
    options.general_routines = general;
    return lower_block(parse_program(tokens, &positions), standard_library(), options);
}

// A built-in is fixed by its name; an extension is only a candidate, reached while the name
// is bound to nothing; any other name has neither.
TEST(Lowering, CallsKnowTheirLibraryFunction) {
    const LoweredBlock program = lower_source("print(1) printx(2) Print(3) random_range(1, 2) keys(d)");
    ASSERT_EQ(program.statements.size(), 5u);
    const auto extension = [](std::string_view name) { return standard_library().find_extension(name); };
    struct Expected {
        const LibraryFunction* builtin;
        const LibraryFunction* extension;
    };
    const Expected expected[] = {
        {&builtin_function(BuiltinId::Print), nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {&builtin_function(BuiltinId::RandomRange), nullptr},
        {nullptr, extension("keys")},
    };
    ASSERT_NE(extension("keys"), nullptr);
    for (std::size_t i = 0; i < program.statements.size(); ++i) {
        const exec::Expr& e = *program.statements[i]->as<exec::ExprStmt>().expr;
        ASSERT_EQ(e.kind, ExprKind::Call);
        EXPECT_EQ(e.as<exec::Call>().builtin(), expected[i].builtin) << i;
        EXPECT_EQ(e.as<exec::Call>().extension(), expected[i].extension) << i;
    }
}

TEST(Lowering, NodesKeepWhereTheyStart) {
    for (const bool general : {false, true}) {
        const LoweredBlock program = lower_source("x = 1\n  if x < 2 {\n    print(x + 10)\n  }", general);
        ASSERT_EQ(program.statements.size(), 2u);
        const auto& branch = program.statements[1]->as<exec::If>();
        EXPECT_EQ(exec::source_position(branch), (SourcePos{2, 3}));
        EXPECT_EQ(exec::source_position(*branch.condition), (SourcePos{2, 6}));
        const auto& call = branch.then_body[0]->as<exec::ExprStmt>().expr->as<exec::Call>();
        EXPECT_EQ(exec::source_position(call), (SourcePos{3, 5}));
        EXPECT_EQ(exec::source_position(*call.args[0]->as<exec::Binary>().right), (SourcePos{3, 15}));
    }
}

// A function keeps its lowered body after the entry that defined it is gone, as in the
// interactive loop, including functions defined inside functions.
TEST(Lowering, FunctionBodiesOutliveTheirEntry) {
    for (const bool general : {false, true}) {
        Interpreter interp(standard_library());
        interp.lowering.general_routines = general;
        run_entry(interp, parse_program(tokenize("def outer() { def inner(m) { return m * 2 } return inner }")));
        run_entry(interp, parse_program(tokenize("g = outer()")));
        run_entry(interp, parse_program(tokenize("def outer() { return 0 } s = g(4)")));
        EXPECT_EQ(interp.lookup_variable(intern("s")).as_integer(), 8);
    }
}

}  // namespace
}  // namespace kovrel
