#pragma once
// PNG files through SDL2_image, opened (dlopen) the first time a picture is saved or read, so
// runs that save nothing never load it.
//
// The picture is encoded in memory and then written with plain system calls, so every
// failure to write (a directory, a full disk, no permission) is seen and reported; a file
// that could not be written completely may be left behind cut short.
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/sdl_library.h"

namespace kovrel {

struct ImageLibrary {
    decltype(&::IMG_SavePNG_RW) SavePNG_RW;
    decltype(&::IMG_Load) Load;  // for the tests and tools that read pictures back
};

// The process-wide table; null with `error` naming the library when it cannot be loaded.
const ImageLibrary* load_image_library(std::string& error);

struct PngResult {
    enum class Status { Saved, LibraryMissing, Failed };
    Status status;
    std::string reason;  // why, unless Saved
};

// Writes `argb` (width*height pixels, row by row, 0xAARRGGBB) to `path` as a PNG: with
// its alpha channel when `keep_alpha`, else opaque RGB.
PngResult save_png(const SdlLibrary& sdl, const std::string& path, int width, int height,
                   const std::uint32_t* argb, bool keep_alpha);

}  // namespace kovrel
