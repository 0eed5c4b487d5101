#pragma once
// SDL2, loaded at run time on the first `window` call.
//
// The executable does not link SDL2: scripts that never open a window never load it and run
// on machines without it. The SDL headers are used for types and constants only; every call
// goes through this table of entry points, filled once per process with dlsym.
//
// This header brings in all of SDL's declarations. It is for the drawing code's .cpp files
// and for the tests and tools that stand in for SDL or drive it themselves; headers that
// others include name SDL's types through drawing/sdl_forward.h instead.
#include <SDL2/SDL.h>

#include "drawing/sdl_forward.h"

namespace kovrel {

struct SdlLibrary {
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_Init) Init;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_Quit) Quit;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_GetWindowSize) GetWindowSize;
    decltype(&::SDL_SetWindowIcon) SetWindowIcon;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_CreateRenderer) CreateRenderer;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&::SDL_RenderClear) RenderClear;
    decltype(&::SDL_RenderDrawPoints) RenderDrawPoints;
    decltype(&::SDL_RenderFillRects) RenderFillRects;
    decltype(&::SDL_RenderFlush) RenderFlush;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&::SDL_GetRendererInfo) GetRendererInfo;
    decltype(&::SDL_RenderPresent) RenderPresent;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_CreateRGBSurfaceFrom) CreateRGBSurfaceFrom;
    decltype(&::SDL_FreeSurface) FreeSurface;
    // Read-back and event injection for the graphics tests and the screenshot tool.
    decltype(&::SDL_RenderReadPixels) RenderReadPixels;
    decltype(&::SDL_GetRenderDrawColor) GetRenderDrawColor;
    decltype(&::SDL_GetWindowTitle) GetWindowTitle;
    decltype(&::SDL_PushEvent) PushEvent;
    // Text (a rendered line goes to the frame as a texture) and saved frames.
    decltype(&::SDL_CreateTextureFromSurface) CreateTextureFromSurface;
    decltype(&::SDL_RenderCopy) RenderCopy;
    decltype(&::SDL_DestroyTexture) DestroyTexture;
};

}  // namespace kovrel
