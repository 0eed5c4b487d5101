// Runs a drawing script under whatever SDL video driver is set, saves frame N as a PNG and
// then closes the window as the close button would, so the script ends on its own. Input
// events can be given after the output, one argument each (scripted_session.h lists them).
//
//   SDL_VIDEODRIVER=dummy kovrel_screenshot examples/shapes.kv 30 examples/shapes.png
//   SDL_VIDEODRIVER=dummy kovrel_screenshot examples/paint.kv 90 paint.png
//       "10 mouse_down 100 100 1" "20 move 200 150" "30 mouse_up 200 150 1"   (one line)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "drawing/png_file.h"
#include "scripted_session.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SCRIPT.kv FRAME OUTPUT.png [\"FRAME EVENT ARGS\"...]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    kovrel::tools::Session session;
    session.last_frame = std::strtol(argv[2], nullptr, 10);
    session.frames_to_read.insert(session.last_frame);
    for (int i = 4; i < argc; ++i) {
        const auto event = kovrel::tools::parse_event(argv[i]);
        if (!event) {
            std::fprintf(stderr, "not an event: %s\n", argv[i]);
            return 2;
        }
        session.events.push_back(*event);
    }

    const std::string error = kovrel::tools::run_session(text.str(), session);
    if (!error.empty()) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return 1;
    }
    const auto shot = session.frames.find(session.last_frame);
    if (shot == session.frames.end() || shot->second.pixels.empty()) {
        std::fprintf(stderr, "no frame %s was shown\n", argv[2]);
        return 1;
    }
    const kovrel::tools::Frame& frame = shot->second;
    const kovrel::PngResult saved = kovrel::save_png(*kovrel::tools::detail::real, argv[3],
                                                     frame.width, frame.height,
                                                     frame.pixels.data(), false);
    if (saved.status != kovrel::PngResult::Status::Saved) {
        std::fprintf(stderr, "%s\n", saved.reason.c_str());
        return 1;
    }
    return 0;
}
