#pragma once
// A real SDL2 window under a headless video driver, with the frame read back as pixels.
// Tests using it are skipped where SDL2 cannot be loaded at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtin_table.h"
#include "builtins/library_state.h"
#include "drawing/sdl_forward.h"
#include "interpreter/interpreter.h"
#include "script_harness.h"

namespace kovrel::testing {

using Pixel = std::pair<int, int>;  // x, y

class HeadlessWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (load_sdl_library(error) == nullptr) GTEST_SKIP() << "SDL2 not available: " << error;
    }

    void run(std::string_view source) { run_script(interp, source); }
    Value eval(std::string_view expression) { return eval_script(interp, expression); }

    // The frame as 0xAARRGGBB, row by row.
    std::vector<std::uint32_t> frame() {
        const Canvas& canvas = canvas_of(interp);
        int w = 0, h = 0;
        canvas.window_size(w, h);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        std::string error;
        EXPECT_TRUE(canvas.read_frame(w, pixels.data(), error)) << error;
        width_ = w;
        return pixels;
    }

    // Every pixel that is not black, with its colour.
    std::set<std::pair<Pixel, std::uint32_t>> lit_pixels() {
        std::set<std::pair<Pixel, std::uint32_t>> lit;
        const auto pixels = frame();
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if ((pixels[i] & 0xFFFFFF) != 0) {
                lit.insert({{static_cast<int>(i % width_), static_cast<int>(i / width_)},
                            pixels[i] & 0xFFFFFF});
            }
        }
        return lit;
    }

    Interpreter interp{standard_library()};

private:
    int width_ = 0;
};

}  // namespace kovrel::testing
