// libFuzzer target: arbitrary bytes through the lexer and the parser.
// Neither may crash, hang or fail on any input; nesting past the parser's limit is the one
// defined failure (FatalError).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lexer/lexer.h"
#include "parser/parser.h"
#include "support/fatal.h"
#include "support/stack_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovrel::run_on_big_stack([&] {
        try {
            auto tokens = kovrel::tokenize(text);
            auto program = kovrel::parse_program(tokens);
        } catch (const kovrel::FatalError&) {
        }
        return 0;
    });
    return 0;
}
