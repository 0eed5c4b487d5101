#pragma once
// Where a token or a tree node starts in the script text: line and column, both counted in
// characters (UTF-8 code points, a tab is one) from 1. {0, 0} means "not known" (a tree
// parsed from tokens without positions). Kept beside the tokens, never inside them, so a
// token compares and copies exactly as before.
#include <cstdint>

namespace kovrel {

struct SourcePos {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

}  // namespace kovrel
