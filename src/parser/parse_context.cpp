#include "parser/parse_context.h"

#include "parser/parser.h"
#include "support/fatal.h"
#include "support/stack_guard.h"

namespace kovrel {

namespace {
[[noreturn]] void throw_too_deep() { throw FatalError("maximum nesting depth exceeded"); }
}  // namespace

ParseContext::ParseContext(const std::vector<Token>& tokens, const std::vector<SourcePos>* positions,
                           WarningLog* warnings)
    : cursor(tokens, positions), warnings(warnings), depth_limit(scale_to_stack(max_nesting_depth)) {}

NestingGuard::NestingGuard(ParseContext& context) : context_(context) {
    check_stack_depth();
    if (++context_.depth > context_.depth_limit) {
        --context_.depth;
        throw_too_deep();
    }
}

void ChainDepth::grow() {
    if (context_.depth >= context_.depth_limit) throw_too_deep();
    ++context_.depth;
    ++links_;
}

}  // namespace kovrel
