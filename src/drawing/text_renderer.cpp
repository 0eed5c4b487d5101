/*
 * Draws text by laying it out into the pieces that meet the window, rendering each piece to a
 * surface with SDL2_ttf and copying it to the frame as a texture. A draw first needs the table of
 * entry points, then a font, whose metrics drive the layout. The table is shared by the whole
 * process, while each renderer owns its open fonts and closes them when they are evicted or when
 * it is destroyed.
 */
#include "drawing/text_renderer.h"

#include <SDL2/SDL_ttf.h>
#include <dlfcn.h>

#include <algorithm>

#include "drawing/sdl_library.h"
#include "support/library_symbol.h"

namespace kovrel {

// The decltype operands are not evaluated, so naming the functions here takes their types without
// making the executable link SDL2_ttf.
struct TtfLibrary {
    decltype(&::TTF_Init) Init;
    decltype(&::TTF_OpenFont) OpenFont;
    decltype(&::TTF_CloseFont) CloseFont;
    decltype(&::TTF_FontHeight) FontHeight;
    decltype(&::TTF_FontLineSkip) FontLineSkip;
    decltype(&::TTF_GlyphMetrics) GlyphMetrics;
    decltype(&::TTF_RenderUTF8_Blended) RenderUTF8_Blended;
};

namespace {

constexpr const char* ttf_soname = "libSDL2_ttf-2.0.so.0";
// Fonts kept open at once; a script cycling through more sizes reopens the oldest.
constexpr std::size_t kept_fonts = 8;

std::string loader_error(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

// The process-wide table, loaded and started once; null with `error` set on failure (then
// the next call tries again).
const TtfLibrary* load_ttf_library(std::string& error) {
    static TtfLibrary table;
    static bool loaded = false;
    if (loaded) return &table;

    void* handle = dlopen(ttf_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "SDL2_ttf is not available: " + loader_error(ttf_soname);
        return nullptr;
    }
    TtfLibrary& t = table;
    // Binding stops at the first missing symbol, so the loader's message below is about that one.
    const bool bound = load_symbol(handle, "TTF_Init", t.Init) &&
                       load_symbol(handle, "TTF_OpenFont", t.OpenFont) &&
                       load_symbol(handle, "TTF_CloseFont", t.CloseFont) &&
                       load_symbol(handle, "TTF_FontHeight", t.FontHeight) &&
                       load_symbol(handle, "TTF_FontLineSkip", t.FontLineSkip) &&
                       load_symbol(handle, "TTF_GlyphMetrics", t.GlyphMetrics) &&
                       load_symbol(handle, "TTF_RenderUTF8_Blended", t.RenderUTF8_Blended);
    if (!bound) {
        // The message is built before dlclose, which is a loader call itself and could replace the
        // pending dlerror text.
        error = "SDL2_ttf is not usable: " + loader_error(ttf_soname);
        dlclose(handle);
        return nullptr;
    }
    // TTF_Init returns 0 on success. The flag is set only after this, so a failed start is tried
    // again from dlopen.
    if (t.Init() != 0) {
        error = "SDL2_ttf did not start";
        dlclose(handle);
        return nullptr;
    }
    // Kept open (and started) until exit, like SDL2 itself.
    loaded = true;
    return &table;
}

}  // namespace

// The table pointer is still null if no text was drawn, but then the list is empty too and the
// loop does not touch it.
TextRenderer::~TextRenderer() {
    for (const Font& f : fonts_) ttf_->CloseFont(f.font);
}

// Needs ttf_ to be set. The result points into fonts_, so it holds only until the next call, which
// may reorder, erase or reallocate the list.
const TextRenderer::Font* TextRenderer::font(int size, std::string& error) {
    const auto found = std::find_if(fonts_.begin(), fonts_.end(),
                                    [size](const Font& f) { return f.size == size; });
    if (found != fonts_.end()) {
        // With sizes 12, 16, 20 in the list, asking for 12 leaves 16, 20, 12, so the front stays
        // the one to evict.
        std::rotate(found, found + 1, fonts_.end());  // now the most recently used
        return &fonts_.back();
    }
    TTF_Font* opened = ttf_->OpenFont(text_font_path, size);
    if (opened == nullptr) {
        error = std::string("the font ") + text_font_path + " cannot be opened (fonts-dejavu-core)";
        return nullptr;
    }
    // Eviction comes after the new font has opened, so a size that cannot be opened costs no kept
    // font. A ninth size closes the front one.
    if (fonts_.size() == kept_fonts) {
        ttf_->CloseFont(fonts_.front().font);
        fonts_.erase(fonts_.begin());
    }
    int advance = 0;
    // In a monospace font one glyph's advance serves for every column. If it cannot be measured,
    // the pixel size stands in for it.
    if (ttf_->GlyphMetrics(opened, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0)
        advance = size;
    TextMetrics metrics{std::max(advance, 1), std::max(ttf_->FontLineSkip(opened), 1),
                        std::max(ttf_->FontHeight(opened), 1)};
    fonts_.push_back({size, opened, metrics});
    return &fonts_.back();
}

std::optional<std::string> TextRenderer::draw(const SdlLibrary& sdl, SDL_Renderer* renderer,
                                              std::string_view text, std::int64_t x,
                                              std::int64_t y, const Style& style) {
    std::string error;
    if (ttf_ == nullptr) {
        ttf_ = load_ttf_library(error);
        if (ttf_ == nullptr) return error;
    }
    const Font* chosen = font(style.size, error);
    if (chosen == nullptr) return error;

    int width = 0, height = 0;
    if (sdl.GetRendererOutputSize(renderer, &width, &height) != 0) {
        sdl.GetError();
        return std::nullopt;
    }
    const SDL_Color colour{style.r, style.g, style.b, 255};
    for (const TextPiece& piece : layout_visible_text(text, x, y, chosen->metrics, width, height)) {
        // c_str() cuts nothing short: the layout turns control characters, NUL included, into
        // U+FFFD, so a piece has no zero byte inside it.
        SDL_Surface* surface = ttf_->RenderUTF8_Blended(chosen->font, piece.utf8.c_str(), colour);
        if (surface == nullptr) continue;
        SDL_Texture* texture = sdl.CreateTextureFromSurface(renderer, surface);
        // Pieces start inside the window or at most a column and a line outside it.
        const SDL_Rect target{static_cast<int>(piece.x), static_cast<int>(piece.y), surface->w,
                              surface->h};
        // The texture has its own copy of the pixels and target already holds the width and
        // height, so the surface can go now. Freeing it before the null check releases it on both
        // paths.
        sdl.FreeSurface(surface);
        if (texture == nullptr) continue;
        if (sdl.RenderCopy(renderer, texture, nullptr, &target) != 0) sdl.GetError();
        sdl.DestroyTexture(texture);
    }
    return std::nullopt;
}

}  // namespace kovrel
