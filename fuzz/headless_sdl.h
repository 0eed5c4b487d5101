#pragma once
// An SDL stand-in for fuzzing: every call succeeds and draws nothing, so scripts that open a
// window run through the real canvas and rasterisers without loading SDL or a display.
// The frame is 640 x 480; every point and rectangle handed to it must lie inside (anything
// else traps, a finding). Points and rectangles are counted: past `pixel_budget` of them in
// one run the drawing stops the run with the same error the step budget gives.
#include <cstdint>

#include "drawing/sdl_forward.h"

namespace kovrel::fuzzing {

const SdlLibrary& headless_sdl();
// Resets the pixel count; call before each run.
void reset_pixel_budget(std::uint64_t pixels);

}  // namespace kovrel::fuzzing
