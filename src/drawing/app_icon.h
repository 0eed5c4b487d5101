#pragma once
// The application icon, drawn with the shape rasteriser: a dark rounded tile with an orange
// circle, a teal triangle and a yellow square, the three things a script can draw.
#include <cstdint>

namespace kovrel {

// Writes size*size pixels, row by row, as 0xAARRGGBB; outside the tile they are transparent.
// Sizes from 16 upwards look right.
void render_app_icon(int size, std::uint32_t* argb);

}  // namespace kovrel
