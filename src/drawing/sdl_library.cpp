/*
 * Opens SDL2 with dlopen and fills one process-wide table of function pointers, which callers then
 * use for their SDL calls. The first successful call does the work and sets a flag; later calls
 * return the same table at once. A failure in either step, opening or binding, leaves the flag
 * clear, so a later call starts again from dlopen.
 */
#include "drawing/sdl_library.h"

#include <dlfcn.h>

#include "support/library_symbol.h"

namespace kovrel {

namespace {

constexpr const char* sdl_soname = "libSDL2-2.0.so.0";

// Fn is deduced from the table's slot, so the looked-up address takes the exact type SDL's header
// declares for that function.
template <class Fn>
bool bind(void* handle, const char* name, Fn& slot, std::string& error) {
    if (load_symbol(handle, name, slot)) return true;
    // dlerror clears the message it returns, so it is read once into a local. It may also return
    // null, and the fallback then gives, for example, "undefined symbol: SDL_Init".
    const char* text = dlerror();
    error = text != nullptr ? text : std::string("undefined symbol: ") + name;
    return false;
}

// The && chain stops at the first symbol that fails, so the error names that one. A new entry
// point needs both a field in SdlLibrary and a line here; without the line its slot stays null.
bool bind_all(void* h, SdlLibrary& t, std::string& e) {
    return bind(h, "SDL_SetHint", t.SetHint, e) && bind(h, "SDL_Init", t.Init, e) && bind(h, "SDL_InitSubSystem", t.InitSubSystem, e) &&
           bind(h, "SDL_QuitSubSystem", t.QuitSubSystem, e) && bind(h, "SDL_Quit", t.Quit, e) &&
           bind(h, "SDL_GetError", t.GetError, e) &&
           bind(h, "SDL_CreateWindow", t.CreateWindow, e) &&
           bind(h, "SDL_GetWindowSize", t.GetWindowSize, e) &&
           bind(h, "SDL_SetWindowIcon", t.SetWindowIcon, e) &&
           bind(h, "SDL_DestroyWindow", t.DestroyWindow, e) &&
           bind(h, "SDL_CreateRenderer", t.CreateRenderer, e) &&
           bind(h, "SDL_SetRenderDrawColor", t.SetRenderDrawColor, e) &&
           bind(h, "SDL_RenderClear", t.RenderClear, e) &&
           bind(h, "SDL_RenderDrawPoints", t.RenderDrawPoints, e) &&
           bind(h, "SDL_RenderFillRects", t.RenderFillRects, e) &&
           bind(h, "SDL_RenderFlush", t.RenderFlush, e) &&
           bind(h, "SDL_GetRendererOutputSize", t.GetRendererOutputSize, e) &&
           bind(h, "SDL_GetRendererInfo", t.GetRendererInfo, e) &&
           bind(h, "SDL_RenderPresent", t.RenderPresent, e) &&
           bind(h, "SDL_DestroyRenderer", t.DestroyRenderer, e) &&
           bind(h, "SDL_PollEvent", t.PollEvent, e) &&
           bind(h, "SDL_CreateRGBSurfaceFrom", t.CreateRGBSurfaceFrom, e) &&
           bind(h, "SDL_FreeSurface", t.FreeSurface, e) &&
           bind(h, "SDL_RenderReadPixels", t.RenderReadPixels, e) &&
           bind(h, "SDL_GetRenderDrawColor", t.GetRenderDrawColor, e) &&
           bind(h, "SDL_GetWindowTitle", t.GetWindowTitle, e) &&
           bind(h, "SDL_PushEvent", t.PushEvent, e) &&
           bind(h, "SDL_CreateTextureFromSurface", t.CreateTextureFromSurface, e) &&
           bind(h, "SDL_RenderCopy", t.RenderCopy, e) &&
           bind(h, "SDL_DestroyTexture", t.DestroyTexture, e);
}

}  // namespace

const SdlLibrary* load_sdl_library(std::string& error) {
    static SdlLibrary table;
    static bool loaded = false;
    if (loaded) return &table;

    // RTLD_NOW resolves the library's own function references here, so a broken installation fails
    // in this call and not in the middle of drawing.
    void* handle = dlopen(sdl_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "cannot load " + std::string(sdl_soname);
        return nullptr;
    }
    // The table may be partly filled at this point, but it is not handed out while the flag is
    // clear, and the next attempt binds from the start.
    if (!bind_all(handle, table, error)) {
        dlclose(handle);
        return nullptr;
    }
    // The handle stays open until exit: SDL keeps threads and hooks of its own.
    loaded = true;
    return &table;
}

}  // namespace kovrel
