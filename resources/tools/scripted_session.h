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
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "drawing/sdl_forward.h"

namespace kovrel::tools {

// One entry of the input language above.
struct ScriptedEvent {
    enum class Kind { KeyDown, KeyUp, MouseDown, MouseUp, Move };
    long frame = 0;
    Kind kind = Kind::Move;
    std::int32_t key = 0;     // SDL's key code, for the key events
    int x = 0, y = 0;         // for the mouse events
    std::uint8_t button = 0;  // for the button events
};

// One frame as 0xAARRGGBB, row by row.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
    }
};

// One entry of the input language above, or nothing if it is not one.
std::optional<ScriptedEvent> parse_event(const std::string& entry);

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

// SDL2 as the last session loaded it (for freeing what a caller reads back with it).
extern const SdlLibrary* real;

}  // namespace detail

// Runs `source` as the screenshot tool does; returns the run's fatal error text, or "".
// `session` is filled in with the frames read and the number shown.
std::string run_session(const std::string& source, Session& session);

}  // namespace kovrel::tools
