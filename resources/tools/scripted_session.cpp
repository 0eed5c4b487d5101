/*
 * Plays a script with SDL's function table copied and two entries replaced, so each frame the
 * script presents passes through code here. `run_session` installs the copy and a counting clock
 * on the interpreter's canvas, then runs the top-level statements and `main`. From then on the
 * presents drive everything: each one counts a frame, may save its pixels, and queues the input
 * due for it. The hooks find their run through a file-level pointer, so only one session can run
 * at a time.
 */
#include "scripted_session.h"

#include <sstream>

#include "builtins/builtin_table.h"
#include "builtins/library_state.h"
#include "drawing/sdl_library.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/symbols.h"
#include "support/fatal.h"
#include "support/output.h"

namespace kovrel::tools {

namespace {

// For a printable key, SDL's key code is the character itself, so "a" gives 97 without a table
// entry. Capitals miss both paths and give nothing.
std::optional<SDL_Keycode> keycode_named(const std::string& name) {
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

// The event SDL is handed for `scripted`.
SDL_Event sdl_event(const ScriptedEvent& scripted) {
    using Kind = ScriptedEvent::Kind;
    // Zeroed first, so fields not set below, such as the window id, are 0 rather than stack
    // garbage.
    SDL_Event e{};
    switch (scripted.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            e.type = scripted.kind == Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = scripted.kind == Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = scripted.key;
            break;
        case Kind::MouseDown:
        case Kind::MouseUp:
            e.type = scripted.kind == Kind::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.state = scripted.kind == Kind::MouseDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.button = scripted.button;
            e.button.x = scripted.x;
            e.button.y = scripted.y;
            break;
        case Kind::Move:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = scripted.x;
            e.motion.y = scripted.y;
            break;
    }
    return e;
}

// Sleeping only moves the time forward: after two waits of 16 ms, `now` has advanced 32 ms, and
// time spent drawing counts as none.
struct CountingClock final : FrameClock {
    Duration now() override { return elapsed; }
    void sleep_for(Duration d) override { elapsed += d; }
    Duration elapsed{0};
};

// The hooks have SDL's signatures, with no room for a context argument, so they reach the run
// through this. It is null outside `run_session`.
Session* session = nullptr;
SDL_Window* shown_window = nullptr;

SDL_Window* create_window(const char* title, int x, int y, int w, int h, Uint32 flags) {
    shown_window = detail::real->CreateWindow(title, x, y, w, h, flags);
    return shown_window;
}

// The row pitch is in bytes, four per pixel: 640 pixels make 2560. If the read fails, the size
// stays but `pixels` is empty, which is how callers can tell.
Frame read_frame(SDL_Renderer* renderer) {
    Frame frame;
    detail::real->GetRendererOutputSize(renderer, &frame.width, &frame.height);
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
    if (detail::real->RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
                                       frame.width * 4) != 0)
        frame.pixels.clear();
    return frame;
}

// Runs inside the script's present, before its events are read.
void present(SDL_Renderer* renderer) {
    const long n = ++session->frames_shown;
    // Read before the real present, since SDL leaves the back buffer's contents undefined after
    // it.
    if (session->frames_to_read.contains(n)) session->frames[n] = read_frame(renderer);
    detail::real->RenderPresent(renderer);
    for (const ScriptedEvent& scripted : session->events) {
        if (scripted.frame != n) continue;
        SDL_Event event = sdl_event(scripted);
        detail::real->PushEvent(&event);
    }
    // Queued after the frame's own events, so the script meets those before the quit.
    if (n == session->last_frame) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        detail::real->PushEvent(&quit);
    }
}

}  // namespace

namespace detail {

const SdlLibrary* real = nullptr;

}  // namespace detail

std::optional<ScriptedEvent> parse_event(const std::string& entry) {
    using Kind = ScriptedEvent::Kind;
    std::istringstream in(entry);
    ScriptedEvent scripted{};
    std::string kind;
    // Presents count from 1, so an event for frame 0 could never fire and is refused.
    if (!(in >> scripted.frame >> kind) || scripted.frame < 1) return std::nullopt;
    if (kind == "key_down" || kind == "key_up") {
        std::string name;
        if (!(in >> name)) return std::nullopt;
        const auto code = keycode_named(name);
        if (!code) return std::nullopt;
        scripted.kind = kind == "key_down" ? Kind::KeyDown : Kind::KeyUp;
        scripted.key = *code;
    } else if (kind == "mouse_down" || kind == "mouse_up") {
        // The button is read as an int because a stream would take a Uint8 as a character, turning
        // "1" into 49.
        int x = 0, y = 0, button = 0;
        if (!(in >> x >> y >> button)) return std::nullopt;
        scripted.kind = kind == "mouse_down" ? Kind::MouseDown : Kind::MouseUp;
        scripted.button = static_cast<Uint8>(button);
        scripted.x = x;
        scripted.y = y;
    } else if (kind == "move") {
        if (!(in >> scripted.x >> scripted.y)) return std::nullopt;
        scripted.kind = Kind::Move;
    } else {
        return std::nullopt;
    }
    return scripted;
}

std::string run_session(const std::string& source, Session& run) {
    std::string error;
    detail::real = load_sdl_library(error);
    if (detail::real == nullptr) return "cannot load SDL2: " + error;
    SdlLibrary hooked = *detail::real;
    hooked.CreateWindow = create_window;
    hooked.RenderPresent = present;
    session = &run;
    // Like `hooked`, declared outside the try block so that it outlives the interpreter, whose
    // canvas points to both.
    CountingClock clock;

    try {
        Interpreter interp(standard_library());
        canvas_of(interp).library = &hooked;
        canvas_of(interp).pacer.clock = &clock;
        const LoweredBlock program = interp.lower(parse_program(tokenize(source)));
        for (const exec::Stmt* stmt : program.statements) {
            interp.execute(*stmt);
            // Tested between statements only; a drawing loop inside one statement has to end
            // through the quit event.
            if (run.frames_shown >= run.last_frame) break;
        }
        const Value main = interp.lookup_variable(intern("main"));
        if (main.is(ValueKind::Function)) (void)interp.call_function(main, {});
    } catch (const FatalError& e) {
        error = e.what();
    }
    out_flush();
    // Reached after a fatal error too, so the waits and frames gathered up to then are kept.
    run.paced_wait = clock.elapsed;
    session = nullptr;
    return error;
}

}  // namespace kovrel::tools
