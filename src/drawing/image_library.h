#pragma once
// SDL2_image, opened (dlopen) the first time a picture is saved or read, so runs that save
// nothing never load it.
//
// Like drawing/sdl_library.h this brings in SDL's declarations: it is for png_file.cpp and
// for the tests and tools that read pictures back, not for headers others include.
#include <SDL2/SDL_image.h>

#include <string>

namespace kovrel {

struct ImageLibrary {
    decltype(&::IMG_SavePNG_RW) SavePNG_RW;
    decltype(&::IMG_Load) Load;  // for the tests and tools that read pictures back
};

// The process-wide table; null with `error` naming the library when it cannot be loaded.
const ImageLibrary* load_image_library(std::string& error);

}  // namespace kovrel
