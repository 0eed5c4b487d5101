#pragma once
// The SDL types that drawing's public headers pass around, declared exactly as SDL declares
// them, and the loader of SDL2. With these a header can hold a window, a renderer or the
// table of entry points without SDL's headers: those are read only where the drawing code
// calls SDL (its .cpp files, through drawing/sdl_library.h), not by every built-in, test and
// tool that includes the canvas.
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Point;
struct SDL_Rect;
union SDL_Event;

namespace kovrel {

// The table of SDL2's entry points (drawing/sdl_library.h).
struct SdlLibrary;

// The process-wide table, loaded on first use and kept until exit. On failure returns null
// and sets `error` to the loader's text; a later call tries again.
const SdlLibrary* load_sdl_library(std::string& error);

}  // namespace kovrel
