// Runs a drawing script under whatever SDL video driver is set, saves frame N as a PNG and
// then closes the window as the close button would, so the script ends on its own.
//
//   SDL_VIDEODRIVER=dummy kovrel_screenshot examples/shapes.kv 30 examples/shapes.png
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/sdl_library.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/symbols.h"
#include "png_writer.h"
#include "support/fatal.h"

namespace {

const kovrel::SdlLibrary* real = nullptr;
SDL_Window* shown_window = nullptr;
long frames_to_go = 0;
std::string output_path;
bool saved = false;

SDL_Window* create_window(const char* title, int x, int y, int w, int h, Uint32 flags) {
    shown_window = real->CreateWindow(title, x, y, w, h, flags);
    return shown_window;
}

void present(SDL_Renderer* renderer) {
    if (--frames_to_go == 0) {
        int w = 0, h = 0;
        real->GetWindowSize(shown_window, &w, &h);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        if (real->RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                   w * 4) == 0) {
            for (auto& p : pixels) p |= 0xFF000000u;
            saved = kovrel::tools::write_png(output_path, w, h, pixels.data());
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        real->PushEvent(&quit);
    }
    real->RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SCRIPT.kv FRAME OUTPUT.png\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    frames_to_go = std::strtol(argv[2], nullptr, 10);
    output_path = argv[3];

    std::string error;
    real = kovrel::load_sdl_library(error);
    if (real == nullptr) {
        std::fprintf(stderr, "cannot load SDL2: %s\n", error.c_str());
        return 1;
    }
    kovrel::SdlLibrary hooked = *real;
    hooked.CreateWindow = create_window;
    hooked.RenderPresent = present;

    const std::string source = text.str();
    const kovrel::StmtList program = kovrel::parse_program(kovrel::tokenize(source));
    try {
        kovrel::Interpreter interp;
        interp.canvas.library = &hooked;
        for (const kovrel::StmtPtr& stmt : program) interp.execute(*stmt);
        const kovrel::Value main = interp.lookup_variable(kovrel::intern("main"));
        if (main.is(kovrel::ValueKind::Function)) (void)interp.call_function(main, {});
    } catch (const kovrel::FatalError& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
    if (!saved) {
        std::fprintf(stderr, "no frame %s was shown\n", argv[2]);
        return 1;
    }
    return 0;
}
