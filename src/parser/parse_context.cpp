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

const Value& ParseContext::name_string(Symbol name) {
    if (name >= name_strings_.size()) name_strings_.resize(static_cast<std::size_t>(name) + 1);
    Value& slot = name_strings_[name];
    if (slot.is_null()) slot = Value::string(symbol_name(name));
    return slot;
}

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
