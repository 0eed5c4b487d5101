#pragma once
// Where the pieces of a text go in the window, for a monospace font.
//
// A text is cut at line feeds into lines, one line_skip apart. Only what can meet the window
// is kept: lines below or above it are dropped, and of each line only the columns from the
// window's left edge to its right edge (one more on either side for glyphs that overhang).
// So the work and memory of drawing any text are bounded by the window's size, however long
// the text is; scanning it is linear.
//
// Every piece is valid UTF-8 without control characters: bytes that are not UTF-8 and
// control characters become U+FFFD, and a tab advances to the next multiple of four columns.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel {

struct TextMetrics {
    int advance;    // width of every column in pixels, at least 1
    int line_skip;  // distance between lines' tops, at least 1
    int height;     // height of one line's glyphs
};

struct TextPiece {
    std::string utf8;
    std::int64_t x, y;  // its top-left corner in the window
};

// The visible pieces of `text` with its top-left corner at (x, y) in a window of
// `width` by `height` pixels.
std::vector<TextPiece> layout_visible_text(std::string_view text, std::int64_t x, std::int64_t y,
                                           const TextMetrics& metrics, int width, int height);

}  // namespace kovrel
