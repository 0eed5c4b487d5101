// Renders the application icon at every installed size into <dir>/kovrel-<size>.png, with
// the same code that draws the window icon.
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/app_icon.h"
#include "drawing/png_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        // Bad usage exits with 2, while a failure to load SDL or save an icon exits with 1.
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::string error;
    const kovrel::SdlLibrary* sdl = kovrel::load_sdl_library(error);
    if (sdl == nullptr) {
        std::fprintf(stderr, "cannot load SDL2: %s\n", error.c_str());
        return 1;
    }
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // The cast comes first so that the product is computed in size_t; size 16 gives 256
        // pixels.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
        kovrel::render_app_icon(size, pixels.data());
        const std::string path = std::string(argv[1]) + "/kovrel-" + std::to_string(size) + ".png";
        const kovrel::PngResult saved = kovrel::save_png(*sdl, path, size, size, pixels.data(), true);
        // The first failure ends the run, so smaller sizes already saved stay in the directory and
        // larger ones are not attempted.
        if (saved.status != kovrel::PngResult::Status::Saved) {
            std::fprintf(stderr, "%s\n", saved.reason.c_str());
            return 1;
        }
    }
    return 0;
}
