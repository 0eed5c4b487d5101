#pragma once
// Runs a drawing script under whatever SDL video driver is set, with input injected at given
// frames, frames read back as pixels, and the window closed (as the close button would) at a
// last frame, so the script ends on its own. Used by the screenshot tool and by the tests
// that play the examples.
//
// Input is written one event per entry, "FRAME EVENT ARGUMENTS":
//   12 key_down left      12 key_up space        (keys: a-z, 0-9, space, enter, escape,
//   40 mouse_down 100 80 1                         left, right, up, down)
//   41 move 120 90        45 mouse_up 120 90 1   (button 1 left, 2 middle, 3 right)
// Events of frame N are read by the script's N-th `present` (counted from 1).
//
// Frame pacing runs on a clock that only counts: a script asking for 60 frames a second runs
// as fast as it can draw, and the waits it would have made are added up.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"
#include "builtins/library_state.h"
#include "interpreter/interpreter.h"
#include "drawing/sdl_library.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/symbols.h"
#include "support/fatal.h"
#include "support/output.h"

namespace kovrel::tools {

struct ScriptedEvent {
    long frame;
    SDL_Event event;
};

// One frame as 0xAARRGGBB, row by row.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
    }
};

inline std::optional<SDL_Keycode> keycode_named(const std::string& name) {
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<SDL_Keycode>(name[0]);
    static const std::map<std::string, SDL_Keycode> named = {
        {"space", SDLK_SPACE}, {"enter", SDLK_RETURN}, {"escape", SDLK_ESCAPE},
        {"left", SDLK_LEFT},   {"right", SDLK_RIGHT},  {"up", SDLK_UP},
        {"down", SDLK_DOWN},
    };
    const auto found = named.find(name);
    if (found == named.end()) return std::nullopt;
    return found->second;
}

// One entry of the input language above, or nothing if it is not one.
inline std::optional<ScriptedEvent> parse_event(const std::string& entry) {
    std::istringstream in(entry);
    ScriptedEvent scripted{};
    std::string kind;
    if (!(in >> scripted.frame >> kind) || scripted.frame < 1) return std::nullopt;
    SDL_Event& e = scripted.event;
    if (kind == "key_down" || kind == "key_up") {
        std::string name;
        if (!(in >> name)) return std::nullopt;
        const auto code = keycode_named(name);
        if (!code) return std::nullopt;
        e.type = kind == "key_down" ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = kind == "key_down" ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = *code;
    } else if (kind == "mouse_down" || kind == "mouse_up") {
        int x = 0, y = 0, button = 0;
        if (!(in >> x >> y >> button)) return std::nullopt;
        e.type = kind == "mouse_down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.state = kind == "mouse_down" ? SDL_PRESSED : SDL_RELEASED;
        e.button.button = static_cast<Uint8>(button);
        e.button.x = x;
        e.button.y = y;
    } else if (kind == "move") {
        if (!(in >> e.motion.x >> e.motion.y)) return std::nullopt;
        e.type = SDL_MOUSEMOTION;
    } else {
        return std::nullopt;
    }
    return scripted;
}

struct Session {
    std::vector<ScriptedEvent> events;
    std::set<long> frames_to_read;
    long last_frame = 1;  // its present is followed by a quit event

    // Filled in by the run.
    std::map<long, Frame> frames;
    long frames_shown = 0;
    std::chrono::nanoseconds paced_wait{0};
};

namespace detail {

struct CountingClock final : FrameClock {
    Duration now() override { return elapsed; }
    void sleep_for(Duration d) override { elapsed += d; }
    Duration elapsed{0};
};

inline const SdlLibrary* real = nullptr;
inline Session* session = nullptr;
inline SDL_Window* shown_window = nullptr;

inline SDL_Window* create_window(const char* title, int x, int y, int w, int h, Uint32 flags) {
    shown_window = real->CreateWindow(title, x, y, w, h, flags);
    return shown_window;
}

inline Frame read_frame(SDL_Renderer* renderer) {
    Frame frame;
    real->GetRendererOutputSize(renderer, &frame.width, &frame.height);
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
    if (real->RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
                               frame.width * 4) != 0)
        frame.pixels.clear();
    return frame;
}

// Runs inside the script's present, before its events are read.
inline void present(SDL_Renderer* renderer) {
    const long n = ++session->frames_shown;
    if (session->frames_to_read.contains(n)) session->frames[n] = read_frame(renderer);
    real->RenderPresent(renderer);
    for (ScriptedEvent& scripted : session->events)
        if (scripted.frame == n) real->PushEvent(&scripted.event);
    if (n == session->last_frame) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        real->PushEvent(&quit);
    }
}

}  // namespace detail

// Runs `source` as the screenshot tool does; returns the run's fatal error text, or "".
// `session` is filled in with the frames read and the number shown.
inline std::string run_session(const std::string& source, Session& session) {
    std::string error;
    detail::real = load_sdl_library(error);
    if (detail::real == nullptr) return "cannot load SDL2: " + error;
    SdlLibrary hooked = *detail::real;
    hooked.CreateWindow = detail::create_window;
    hooked.RenderPresent = detail::present;
    detail::session = &session;
    detail::CountingClock clock;

    try {
        Interpreter interp(standard_library());
        canvas_of(interp).library = &hooked;
        canvas_of(interp).pacer.clock = &clock;
        const LoweredBlock program = lower_block(parse_program(tokenize(source)), interp.library(), interp.lowering);
        for (const exec::Stmt* stmt : program.statements) {
            interp.execute(*stmt);
            if (session.frames_shown >= session.last_frame) break;
        }
        const Value main = interp.lookup_variable(intern("main"));
        if (main.is(ValueKind::Function)) (void)interp.call_function(main, {});
    } catch (const FatalError& e) {
        error = e.what();
    }
    out_flush();
    session.paced_wait = clock.elapsed;
    detail::session = nullptr;
    return error;
}

}  // namespace kovrel::tools
