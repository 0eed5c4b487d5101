#include "support/case_mapping.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "support/icu_library.h"
#include "support/interrupt.h"

namespace kovrel {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const noexcept { icu_library().casemap_close(map); }
};
using CaseMapHandle = std::unique_ptr<UCaseMap, CaseMapCloser>;

// The root locale: the default mappings, with no Turkish, Lithuanian or other tailoring.
UCaseMap* root_case_map() {
    thread_local CaseMapHandle map = [] {
        UErrorCode status = U_ZERO_ERROR;
        CaseMapHandle handle(icu_library().casemap_open("", U_FOLD_CASE_DEFAULT, &status));
        if (U_FAILURE(status)) handle.reset();
        return handle;
    }();
    return map.get();
}

using Utf8Mapper = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// ICU takes 32-bit lengths; longer texts are mapped in pieces of at most this many bytes
// (tests set a smaller size to reach the cuts with short texts).
constexpr std::size_t default_max_piece = std::size_t{1} << 28;
std::size_t max_piece = default_max_piece;

// Runs an ICU UTF-8 mapper on one piece, appending to `out` and growing the buffer once if
// the first guess was short. ICU passes ill-formed bytes through; if it cannot run at all
// the piece is kept unchanged.
void map_piece(std::string& out, std::string_view piece, Utf8Mapper mapper) {
    UCaseMap* map = root_case_map();
    if (map == nullptr) {
        out.append(piece);
        return;
    }
    const auto length = static_cast<int32_t>(piece.size());
    const std::size_t start = out.size();
    // Most texts keep their length; a few characters grow (ß -> SS, ŉ -> ʼN).
    std::size_t guess = piece.size() + piece.size() / 4 + 8;
    out.resize(start + guess);
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = mapper(map, out.data() + start, static_cast<int32_t>(guess), piece.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && needed > 0) {
        guess = static_cast<std::size_t>(needed);
        out.resize(start + guess);
        status = U_ZERO_ERROR;
        needed = mapper(map, out.data() + start, static_cast<int32_t>(guess), piece.data(), length, &status);
    }
    if (U_FAILURE(status) || needed < 0) {
        out.resize(start);
        out.append(piece);
        return;
    }
    out.resize(start + static_cast<std::size_t>(needed));
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character that starts at `start` (a character boundary inside the text). Bytes that
// do not form UTF-8 count as characters of their own; their value only needs to be one that
// is no sigma and not case-ignorable, which a lone byte above 0x7F decodes to.
char32_t character_at(std::string_view text, std::size_t start) {
    const auto lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80) return lead;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (start + length > text.size()) return lead;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = start + 1; i < start + length; ++i) {
        if (!is_continuation(text[i])) return lead;
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return c;
}

// Start of the character that ends at `end` (> 0).
std::size_t character_start_before(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_continuation(text[start])) --start;
    return start;
}

// Whether the case mapping of a neighbour can look through `c`. Lowering is context
// sensitive in one place: a capital sigma becomes final sigma unless a cased letter follows
// it, looking past case-ignorable characters (apostrophes, full stops, combining marks, ...),
// and only after a cased letter, looking back the same way. A cut between two characters
// that are neither case-ignorable nor a capital sigma therefore changes nothing: every
// sigma's look either way stops inside its own piece, at a character it sees as it is.
bool blocks_case_context(char32_t c) {
    constexpr char32_t capital_sigma = 0x03A3;
    if (c < 0x80) return c != '\'' && c != '.' && c != ':' && c != '^' && c != '`';
    return c != capital_sigma && !icu_library().has_binary_property(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE);
}

// Where to end a piece of a long text: the last place at most max_piece bytes in where both
// neighbouring characters block the case context (see above), looking back over at most a
// quarter of a piece; when there is none (a quarter piece of sigmas and combining marks),
// at any character boundary.
std::size_t piece_end(std::string_view text) {
    if (text.size() <= max_piece) return text.size();
    std::size_t end = max_piece;
    while (end > 0 && is_continuation(text[end])) --end;
    if (end == 0) return max_piece;  // no character boundary at all: bytes that are not UTF-8
    const std::size_t lowest = max_piece - max_piece / 4;
    for (std::size_t at = end; at > lowest;) {
        const std::size_t before = character_start_before(text, at);
        if (blocks_case_context(character_at(text, before)) && blocks_case_context(character_at(text, at))) return at;
        at = before;
    }
    return end;
}

std::string map_with_icu(std::string_view text, Utf8Mapper mapper) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    while (!text.empty()) {
        const std::size_t end = piece_end(text);
        map_piece(out, text.substr(0, end), mapper);
        text.remove_prefix(end);
        if (!text.empty()) poll_interrupt();
    }
    return out;
}

}  // namespace

void set_case_mapping_piece_bytes(std::size_t bytes) noexcept { max_piece = bytes != 0 ? bytes : default_max_piece; }

bool is_ascii(std::string_view text) noexcept {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

void ascii_to_upper_in_place(std::string& text) noexcept {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
}

void ascii_to_lower_in_place(std::string& text) noexcept {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
}

std::string to_upper_full(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        ascii_to_upper_in_place(out);
        return out;
    }
    return map_with_icu(text, icu_library().casemap_utf8_to_upper);
}

std::string to_lower_full(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        ascii_to_lower_in_place(out);
        return out;
    }
    return map_with_icu(text, icu_library().casemap_utf8_to_lower);
}

}  // namespace kovrel
