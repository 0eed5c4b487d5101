#include "drawing/text_layout.h"

#include <algorithm>

#include "support/unicode.h"

namespace kovrel {

namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr std::int64_t tab_width = 4;
// Coordinates beyond this are far outside any window; limiting them keeps every sum below
// in range (a line's top grows by line_skip per line, and a text has fewer than 2^48 lines).
constexpr std::int64_t coordinate_limit = std::int64_t{1} << 48;

// One scalar value at text[pos], or U+FFFD for one byte that does not start a well-formed
// sequence (truncated, overlong, a surrogate, beyond U+10FFFF). Sets `length`.
char32_t next_scalar(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t count = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3, value = lead & 0x07, smallest = 0x10000;
    } else {
        return replacement;
    }
    if (pos + count >= text.size()) return replacement;
    for (std::size_t i = 1; i <= count; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return replacement;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return replacement;
    length = count + 1;
    return value;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

std::vector<TextPiece> layout_visible_text(std::string_view text, std::int64_t x, std::int64_t y,
                                           const TextMetrics& metrics, int width, int height) {
    std::vector<TextPiece> pieces;
    x = std::clamp(x, -coordinate_limit, coordinate_limit);
    y = std::clamp(y, -coordinate_limit, coordinate_limit);
    const std::int64_t advance = std::max(metrics.advance, 1);
    const std::int64_t line_skip = std::max(metrics.line_skip, 1);
    // Columns that can show: from the one at the left edge to the one at the right edge,
    // widened by one on each side for glyphs that reach past their column.
    const std::int64_t first_column = std::max<std::int64_t>(0, (-x) / advance - 1);
    const std::int64_t end_column = (width - x) / advance + 2;

    std::int64_t top = y;
    std::size_t pos = 0;
    while (pos <= text.size() && top < height) {
        const std::size_t line_end = std::min(text.find('\n', pos), text.size());
        if (top + metrics.height > 0 && end_column > first_column) {
            TextPiece piece{{}, x + first_column * advance, top};
            const std::string_view line = text.substr(0, line_end);
            std::int64_t column = 0;
            for (std::size_t i = pos; i < line_end && column < end_column;) {
                std::size_t length = 0;
                char32_t c = next_scalar(line, i, length);
                i += length;
                if (c == '\t') {
                    const std::int64_t next_stop = (column / tab_width + 1) * tab_width;
                    for (; column < next_stop; ++column)
                        if (column >= first_column && column < end_column) piece.utf8 += ' ';
                    continue;
                }
                if (is_control(c)) c = replacement;
                if (column >= first_column) append_utf8(piece.utf8, c);
                ++column;
            }
            if (!piece.utf8.empty()) pieces.push_back(std::move(piece));
        }
        if (line_end == text.size()) break;
        pos = line_end + 1;
        top += line_skip;
    }
    return pieces;
}

}  // namespace kovrel
