#include "support/case_mapping.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "support/icu_library.h"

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

// ICU takes 32-bit lengths; longer texts are mapped in pieces of at most this many bytes.
constexpr std::size_t max_piece = std::size_t{1} << 28;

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

// Where to end a piece of a long text: before an ASCII space if there is one near the
// limit (a space is neither cased nor case-ignorable, so no case context crosses it),
// else at any character boundary.
std::size_t piece_end(std::string_view text) {
    if (text.size() <= max_piece) return text.size();
    std::size_t end = max_piece;
    for (std::size_t i = end; i > max_piece - 4096; --i) {
        if (text[i] == ' ') return i;
    }
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end > 0 ? end : max_piece;
}

std::string map_with_icu(std::string_view text, Utf8Mapper mapper) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    while (!text.empty()) {
        const std::size_t end = piece_end(text);
        map_piece(out, text.substr(0, end), mapper);
        text.remove_prefix(end);
    }
    return out;
}

}  // namespace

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
