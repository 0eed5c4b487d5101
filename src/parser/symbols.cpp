#include "parser/symbols.h"

#include <cstring>
#include <deque>
#include <vector>

namespace kovrel {

namespace {

// Open addressing with linear probing over symbol ids; the names live in a deque so that
// references handed out by symbol_name stay valid while the table grows. The parser and
// the interpreter run on one thread at a time, so the table takes no lock.
class SymbolTable {
public:
    SymbolTable() : slots_(initial_slots, empty_slot) {}

    Symbol intern(std::string_view name) {
        const std::uint64_t hash = hash_name(name);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Symbol slot = slots_[i];
            if (slot == empty_slot) break;
            if (hashes_[slot] == hash && names_[slot] == name) return slot;
        }
        // Every step that can fail to allocate comes before the table changes, so a refused
        // allocation leaves the table as it was.
        const auto symbol = static_cast<Symbol>(names_.size());
        if ((names_.size() + 1) * 2 > slots_.size()) grow();  // load stays at most one half
        hashes_.push_back(hash);
        try {
            names_.emplace_back(name);
        } catch (...) {
            hashes_.pop_back();
            throw;
        }
        place(symbol);
        return symbol;
    }

    const std::string& name(Symbol symbol) const { return names_[symbol]; }
    std::size_t size() const { return names_.size(); }

private:
    static constexpr Symbol empty_slot = ~Symbol{0};
    static constexpr std::size_t initial_slots = 1024;

    // FNV-1a over eight-byte words: identifiers are short, so this is about as fast as any.
    static std::uint64_t hash_name(std::string_view name) {
        std::uint64_t h = 0xcbf29ce484222325ULL ^ name.size();
        std::size_t i = 0;
        for (; i + 8 <= name.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + i, 8);
            h = (h ^ word) * 0x100000001b3ULL;
            h ^= h >> 29;
        }
        for (; i < name.size(); ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 0x100000001b3ULL;
        return h ^ (h >> 32);
    }

    void place(Symbol symbol) {
        std::size_t mask = slots_.size() - 1;
        std::size_t i = hashes_[symbol] & mask;
        while (slots_[i] != empty_slot) i = (i + 1) & mask;
        slots_[i] = symbol;
    }

    void grow() {
        std::vector<Symbol> bigger(slots_.size() * 2, empty_slot);
        slots_.swap(bigger);
        for (Symbol s = 0; s < names_.size(); ++s) place(s);
    }

    std::vector<Symbol> slots_;
    std::deque<std::string> names_;
    std::vector<std::uint64_t> hashes_;
};

SymbolTable& table() {
    static SymbolTable instance;
    return instance;
}

}  // namespace

Symbol intern(std::string_view name) { return table().intern(name); }
const std::string& symbol_name(Symbol symbol) { return table().name(symbol); }
std::size_t symbol_count() { return table().size(); }

}  // namespace kovrel
