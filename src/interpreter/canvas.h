#pragma once
// The graphics state of an interpreter: at most one window for its whole life.
#include <cstdint>

namespace kovrel {

struct Canvas {
    bool window_open = false;
    ~Canvas();
};

}  // namespace kovrel
