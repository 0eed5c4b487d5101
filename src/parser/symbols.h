#pragma once
// Interned names. Every identifier the parser meets becomes a small integer, so the
// interpreter compares and indexes names instead of hashing strings at run time.
// The table lives for the whole process and only grows; ids are dense from 0.
#include <cstdint>
#include <string>
#include <string_view>

namespace kovrel {

using Symbol = std::uint32_t;

Symbol intern(std::string_view name);
const std::string& symbol_name(Symbol symbol);
std::size_t symbol_count();
// The most slots a lookup of an interned name walks: stays small whatever names a script
// uses (tests check it against names crafted to collide).
std::size_t longest_symbol_probe();

}  // namespace kovrel
