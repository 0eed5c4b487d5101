#pragma once
// Text in the window: one monospace font (DejaVu Sans Mono), anti-aliased, through SDL2_ttf.
//
// SDL2_ttf is opened (dlopen) by the first text drawn, not before, so scripts that draw no
// text never load it; the font is opened once per size and kept (the few sizes used last).
// Each visible line is rendered to a surface with coverage in its alpha channel and blended
// onto the frame as a texture, so the text's edges mix with what is under them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/sdl_forward.h"
#include "drawing/text_layout.h"

// An open font, declared as SDL2_ttf declares it.
typedef struct _TTF_Font TTF_Font;

namespace kovrel {

// The table of SDL2_ttf's entry points (text_renderer.cpp).
struct TtfLibrary;

// The font file every text is drawn in (Debian's fonts-dejavu-core).
inline constexpr const char* text_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// Sizes in pixels that text can be drawn at; others draw nothing.
inline constexpr int smallest_text_size = 1;
inline constexpr int largest_text_size = 1000;

class TextRenderer {
public:
    TextRenderer() = default;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;
    ~TextRenderer();

    struct Style {
        std::uint8_t r, g, b;
        int size;  // smallest_text_size..largest_text_size
    };
    // Draws `text` with its top-left corner at (x, y) onto the renderer's frame. Returns the
    // line for standard error that names what is missing (SDL2_ttf, its start-up, the font),
    // or nothing when the text was drawn. Failures of single lines are ignored.
    std::optional<std::string> draw(const SdlLibrary& sdl, SDL_Renderer* renderer,
                                    std::string_view text, std::int64_t x, std::int64_t y,
                                    const Style& style);

private:
    struct Font {
        int size;
        TTF_Font* font;
        TextMetrics metrics;
    };
    // The font at `size`, opened if needed; null with `error` set when it cannot be.
    const Font* font(int size, std::string& error);

    const TtfLibrary* ttf_ = nullptr;
    std::vector<Font> fonts_;  // least recently used first
};

}  // namespace kovrel
