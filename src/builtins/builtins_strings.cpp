// String built-ins: contains, split, slice, upper, lower, concat.
//
// contains, split and concat work on display texts, so they accept any kinds; slice counts
// characters (Unicode scalar values), upper and lower use the full default case mapping.
// Results are built once with their size reserved, and texts are searched in linear time
// (support/text_search.h): nothing here is quadratic in the text.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builtins/builtins.h"
#include "support/case_mapping.h"
#include "support/interrupt.h"
#include "support/text_search.h"

namespace kovrel {

namespace {

// The display text of a value, borrowing a String's own text instead of copying it.
// Must not outlive the value it was made from.
class DisplayText {
public:
    explicit DisplayText(const Value& value) {
        if (value.is(ValueKind::String)) {
            view_ = value.as_string();
        } else {
            owned_ = display_string(value);
            view_ = owned_;
        }
    }
    DisplayText(const DisplayText&) = delete;
    DisplayText& operator=(const DisplayText&) = delete;
    std::string_view view() const noexcept { return view_; }

private:
    std::string owned_;
    std::string_view view_;
};

// Byte length of the character starting at text[pos], from its lead byte. Text is valid
// UTF-8 in practice; a stray byte counts as one character and a sequence cut short by the
// end of the text stops there, so nothing is ever read past the end.
std::size_t character_length(std::string_view text, std::size_t pos) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = lead < 0xF0 ? 3 : 1;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    const std::size_t left = text.size() - pos;
    return length < left ? length : left;
}

// Byte position after skipping `count` characters from `pos` (or the end of the text).
std::size_t skip_characters(std::string_view text, std::size_t pos, std::uint64_t count) noexcept {
    while (count > 0 && pos < text.size()) {
        pos += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : character_length(text, pos);
        --count;
    }
    return pos;
}

// Where `c` first occurs in `text` at or after `from` (at most its size), or npos. Starting
// the C library's search costs more than scanning the few bytes between most separators,
// so the first bytes are scanned here and only a longer rest goes to memchr.
std::size_t find_byte(std::string_view text, char c, std::size_t from) noexcept {
    constexpr std::size_t scanned_here = 64;
    const std::size_t end = text.size() - from > scanned_here ? from + scanned_here : text.size();
    for (std::size_t i = from; i < end; ++i)
        if (text[i] == c) return i;
    if (end == text.size()) return std::string_view::npos;
    const void* found = std::memchr(text.data() + end, c, text.size() - end);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

// Shared by upper and lower. ASCII text is returned untouched when it has no letter to
// change, changed in place when nothing else holds it, and otherwise copied once and changed
// from the first letter on.
Value map_case(Value text, bool to_upper) {
    if (!text.is(ValueKind::String)) return Value::null();
    const std::string_view source = text.as_string();
    const unsigned char first_letter = to_upper ? 'a' : 'A';
    std::size_t first_change = source.size();
    unsigned char high_bits = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto c = static_cast<unsigned char>(source[i]);
        high_bits |= c;
        if (first_change == source.size() && static_cast<unsigned char>(c - first_letter) < 26) first_change = i;
    }
    if (high_bits >= 0x80) return Value::string(to_upper ? to_upper_full(source) : to_lower_full(source));
    if (first_change == source.size()) return text;
    const std::size_t size = source.size();
    Value result = text.payload_refs() == 1 ? std::move(text) : Value::string(source);
    char* target = result.string_chars_mut();
    const char flip = 'a' - 'A';
    for (std::size_t i = first_change; i < size; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (static_cast<unsigned char>(c - first_letter) < 26) target[i] = static_cast<char>(to_upper ? c - flip : c + flip);
    }
    return result;
}

}  // namespace

Value builtin_contains(Interpreter& interp, const Args& args) {
    const Value haystack = interp.evaluate(*args[0]);
    const Value needle = interp.evaluate(*args[1]);
    const DisplayText text(haystack);
    const DisplayText part(needle);
    const std::string_view needle_text = part.view();
    const std::size_t at = needle_text.size() == 1 ? find_byte(text.view(), needle_text[0], 0) : find_text(text.view(), needle_text);
    return Value::boolean(at != std::string_view::npos);
}

Value builtin_split(Interpreter& interp, const Args& args) {
    const Value text_value = interp.evaluate(*args[0]);
    const Value separator_value = interp.evaluate(*args[1]);
    const DisplayText text_holder(text_value);
    const DisplayText separator_holder(separator_value);
    const std::string_view text = text_holder.view();
    const std::string_view separator = separator_holder.view();

    std::vector<Value> pieces;
    if (separator.empty()) {
        // Matches before every character and at the end: "", each character, "".
        pieces.reserve(text.size() + 2);
        pieces.push_back(Value::string({}));
        for (std::size_t pos = 0; pos < text.size();) {
            if (pieces.size() % (std::size_t{1} << 16) == 0) poll_interrupt();
            const std::size_t length = character_length(text, pos);
            pieces.push_back(Value::string(text.substr(pos, length)));
            pos += length;
        }
        pieces.push_back(Value::string({}));
        return Value::array(std::move(pieces));
    }
    // The first pieces are found in one pass and remembered, so the array is allocated once
    // at its final size; text with more pieces is counted first, then cut.
    constexpr std::size_t remembered = 32;
    std::size_t piece_start[remembered];
    std::size_t piece_end[remembered];
    const auto next_separator = [&](std::size_t from) {
        return separator.size() == 1 ? find_byte(text, separator[0], from) : find_text(text, separator, from);
    };
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < remembered) {
        const std::size_t found = next_separator(start);
        piece_start[count] = start;
        if (found == std::string_view::npos) {
            piece_end[count++] = text.size();
            pieces.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                pieces.push_back(Value::string(text.substr(piece_start[i], piece_end[i] - piece_start[i])));
            return Value::array(std::move(pieces));
        }
        piece_end[count++] = found;
        start = found + separator.size();
    }
    // Millions of pieces take a while: a pending interrupt is honoured every 64Ki of them.
    constexpr std::size_t poll_every = std::size_t{1} << 16;
    for (std::size_t at = next_separator(start); at != std::string_view::npos; at = next_separator(at + separator.size()))
        if (++count % poll_every == 0) poll_interrupt();
    pieces.reserve(count + 1);
    start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % poll_every == poll_every - 1) poll_interrupt();
        const std::size_t found = next_separator(start);
        pieces.push_back(Value::string(text.substr(start, found - start)));
        start = found + separator.size();
    }
    pieces.push_back(Value::string(text.substr(start)));
    return Value::array(std::move(pieces));
}

Value builtin_slice(Interpreter& interp, const Args& args) {
    Value text_value = interp.evaluate(*args[0]);
    const Value start_value = interp.evaluate(*args[1]);
    const Value end_value = interp.evaluate(*args[2]);
    const auto start = to_int_arg(start_value);
    const auto end = to_int_arg(end_value);
    if (!text_value.is(ValueKind::String) || !start || !end) return Value::null();

    // Both bounds are unsigned counts: a negative start skips past any text, and an end
    // below start wraps to a count that keeps the rest.
    const auto skip = static_cast<std::uint64_t>(*start);
    const std::uint64_t keep = static_cast<std::uint64_t>(*end) - skip;
    const std::string_view text = text_value.as_string();
    const std::size_t first = skip_characters(text, 0, skip);
    const std::size_t last = skip_characters(text, first, keep);
    if (first == 0 && last == text.size()) return text_value;
    return Value::string(text.substr(first, last - first));
}

Value builtin_upper(Interpreter& interp, const Args& args) {
    return map_case(interp.evaluate(*args[0]), true);
}

Value builtin_lower(Interpreter& interp, const Args& args) {
    return map_case(interp.evaluate(*args[0]), false);
}

namespace {

// The common argument counts evaluate into a braced list: in order, each made in place.
template <std::size_t... Is>
Value concat_arguments(Interpreter& interp, const Args& args, std::index_sequence<Is...>) {
    Value values[] = {interp.evaluate(*args[Is])...};
    return concat_values(values, sizeof...(Is));
}

}  // namespace

Value builtin_concat(Interpreter& interp, const Args& args) {
    if (args.size() == 2) return concat_arguments(interp, args, std::make_index_sequence<2>());
    if (args.size() == 3) return concat_arguments(interp, args, std::make_index_sequence<3>());
    std::vector<Value> values;
    values.reserve(args.size());
    for (const auto& arg : args) values.push_back(interp.evaluate(*arg));
    return concat_values(std::move(values));
}

}  // namespace kovrel
