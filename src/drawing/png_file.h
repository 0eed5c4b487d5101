#pragma once
// PNG files through SDL2_image (drawing/image_library.h), loaded by the first picture saved.
//
// The picture is encoded in memory and then written with plain system calls, so every
// failure to write (a directory, a full disk, no permission) is seen and reported; a file
// that could not be written completely may be left behind cut short.
#include <cstdint>
#include <string>

#include "drawing/sdl_forward.h"

namespace kovrel {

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
