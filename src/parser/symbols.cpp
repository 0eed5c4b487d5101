#include "parser/symbols.h"

#include <cstring>
#include <deque>
#include <vector>

#include "support/keyed_hash.h"

namespace kovrel {

namespace {

// Open addressing with linear probing. A slot holds a symbol id and the high half of its
// name's hash, so a probe rejects other names without leaving the slot array; the names
// live in a deque so that references handed out by symbol_name stay valid while the table
// grows, with a view of each beside it for the probe's comparison. The parser and the
// interpreter run on one thread at a time, so the table takes no lock.
class SymbolTable {
public:
    SymbolTable() : slots_(initial_slots, Slot{empty_slot, 0}) {}

    Symbol intern(std::string_view name) {
        const std::uint64_t hash = hash_name(name);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if (slot.symbol == empty_slot) break;
            if (slot.tag == tag && same(views_[slot.symbol], name)) return slot.symbol;
        }
        // Every step that can fail to allocate comes before the table changes, so a refused
        // allocation leaves the table as it was.
        const auto symbol = static_cast<Symbol>(names_.size());
        if ((names_.size() + 1) * 2 > slots_.size()) grow();  // load stays at most one half
        if (views_.size() == views_.capacity()) views_.reserve(views_.size() * 2 + 64);
        names_.emplace_back(name);
        views_.push_back(names_.back());
        place(symbol, hash);
        return symbol;
    }

    const std::string& name(Symbol symbol) const { return names_[symbol]; }
    std::size_t size() const { return names_.size(); }

    std::size_t longest_probe() const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t longest = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].symbol == empty_slot) continue;
            const std::size_t home = hash_name(views_[slots_[i].symbol]) & mask;
            const std::size_t walked = ((i - home) & mask) + 1;
            if (walked > longest) longest = walked;
        }
        return longest;
    }

private:
    struct Slot {
        Symbol symbol;
        std::uint32_t tag;
    };
    static constexpr Symbol empty_slot = ~Symbol{0};
    static constexpr std::size_t initial_slots = 1024;

    static bool same(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    // The dictionaries' keyed hash (SipHash under a key drawn per process): a script cannot
    // choose names that share their low bits and so make every probe walk one long cluster,
    // which an unkeyed hash allowed (parsing grew quadratic in the number of such names).
    static std::uint64_t hash_name(std::string_view name) noexcept { return key_hash(name); }

    void place(Symbol symbol, std::uint64_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].symbol != empty_slot) i = (i + 1) & mask;
        slots_[i] = Slot{symbol, static_cast<std::uint32_t>(hash >> 32)};
    }

    // Hashes are not kept: growing is rare, and hashing the names again is cheap.
    void grow() {
        std::vector<Slot> bigger(slots_.size() * 2, Slot{empty_slot, 0});
        slots_.swap(bigger);
        for (Symbol s = 0; s < names_.size(); ++s) place(s, hash_name(views_[s]));
    }

    std::vector<Slot> slots_;
    std::deque<std::string> names_;
    std::vector<std::string_view> views_;  // views_[s] shows names_[s]
};

SymbolTable& table() {
    static SymbolTable instance;
    return instance;
}

}  // namespace

Symbol intern(std::string_view name) { return table().intern(name); }
const std::string& symbol_name(Symbol symbol) { return table().name(symbol); }
std::size_t symbol_count() { return table().size(); }
std::size_t longest_symbol_probe() { return table().longest_probe(); }

}  // namespace kovrel
