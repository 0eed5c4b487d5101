// libFuzzer target: arbitrary bytes through the lexer and the parser.
// Neither may crash, hang or fail on any input; nesting past the parser's limit is the one
// defined failure (FatalError).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "parser/parser.h"
#include "main_thread_stack.h"
#include "support/fatal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kovrel::fuzzing::use_main_thread_stack();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovrel::set_unwind_top(__builtin_frame_address(0));
    try {
        // With positions, so their counting meets every byte pattern too.
        std::vector<kovrel::SourcePos> positions;
        auto tokens = kovrel::tokenize(text, &positions);
        auto program = kovrel::parse_program(tokens, &positions);
    } catch (const kovrel::FatalError&) {
    }
    return 0;
}
