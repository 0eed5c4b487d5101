#include "builtins/builtin_id.h"

#include <array>

namespace kovrel {

namespace {

// Indexed by BuiltinId; the order must follow the enum.
constexpr std::array<std::string_view, builtin_count> builtin_names = {
    "print", "input",
    "len", "push", "pop", "reverse", "contains", "split", "slice", "upper", "lower", "concat",
    "typeof", "is_number", "is_string", "is_array", "is_dict",
    "abs", "sqrt", "pow", "floor", "ceil", "round", "min", "max", "random", "random_range",
    "window", "present", "is_open", "clear", "window_width", "window_height",
    "rect", "color", "circle", "triangle", "draw", "fill",
};

// The longest name is "window_height": anything longer is no built-in.
constexpr std::size_t longest_name = 13;

// Ids grouped by name length, so a lookup compares against a handful of names at most.
struct LengthBuckets {
    std::array<std::array<BuiltinId, builtin_count>, longest_name + 1> ids{};
    std::array<std::uint8_t, longest_name + 1> counts{};
};

constexpr LengthBuckets make_buckets() {
    LengthBuckets b{};
    for (int i = 0; i < builtin_count; ++i) {
        std::size_t n = builtin_names[i].size();
        b.ids[n][b.counts[n]++] = static_cast<BuiltinId>(i);
    }
    return b;
}

constexpr LengthBuckets buckets = make_buckets();

static_assert([] {
    for (auto name : builtin_names)
        if (name.size() > longest_name) return false;
    return true;
}());

}  // namespace

BuiltinId find_builtin(std::string_view name) {
    if (name.size() > longest_name) return BuiltinId::None;
    const auto& ids = buckets.ids[name.size()];
    for (std::uint8_t i = 0; i < buckets.counts[name.size()]; ++i)
        if (builtin_names[static_cast<std::size_t>(ids[i])] == name) return ids[i];
    return BuiltinId::None;
}

std::string_view builtin_name(BuiltinId id) {
    const auto index = static_cast<std::size_t>(id);
    return index < builtin_names.size() ? builtin_names[index] : std::string_view{};
}

}  // namespace kovrel
