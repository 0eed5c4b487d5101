// Filled-shape drawing speed: 10,000 circles and 10,000 triangles per frame for 100 frames
// on an 800x600 window under the headless SDL driver (dummy video, software renderer,
// unless the environment says otherwise). Prints frames per second for the whole path
// (rasteriser plus SDL, through the batching sink the interpreter uses, one batch per shape
// as `fill` does) and for the rasteriser alone, handing its rows to a sink that only counts
// them.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawing/canvas.h"
#include "drawing/raster.h"
#include "drawing/renderer_sink.h"

namespace {

constexpr int width = 800, height = 600;
constexpr int shapes_per_frame = 10'000;
constexpr int frames = 100;

struct Shape {
    std::int32_t x, y, r, x2, y2, x3, y3;
    std::uint8_t red, green, blue;
};

std::vector<Shape> make_shapes() {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state](int bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(bound));
    };
    std::vector<Shape> shapes(shapes_per_frame);
    for (Shape& s : shapes) {
        s.x = next(width);
        s.y = next(height);
        s.r = 4 + next(16);
        s.x2 = s.x + next(60) - 30;
        s.y2 = s.y + next(60) - 30;
        s.x3 = s.x + next(60) - 30;
        s.y3 = s.y + next(60) - 30;
        s.red = static_cast<std::uint8_t>(next(256));
        s.green = static_cast<std::uint8_t>(next(256));
        s.blue = static_cast<std::uint8_t>(next(256));
    }
    return shapes;
}

class CountingSink final : public kovrel::PixelSink {
public:
    void point(std::int32_t, std::int32_t) override { ++calls; }
    void fill(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { ++calls; }
    std::uint64_t calls = 0;
};

constexpr kovrel::Frame frame{width, height};

void draw_frame(kovrel::PixelSink& sink, const std::vector<Shape>& shapes,
                kovrel::Canvas* canvas) {
    for (const Shape& s : shapes) {
        if (canvas != nullptr) canvas->set_draw_color(s.red, s.green, s.blue);
        kovrel::fill_circle(sink, frame, s.x, s.y, static_cast<std::uint32_t>(s.r));
        if (canvas != nullptr) canvas->sink().submit();
        kovrel::fill_triangle(sink, frame, s.x, s.y, s.x2, s.y2, s.x3, s.y3);
        if (canvas != nullptr) canvas->sink().submit();
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this process: on a machine shared with other work the wall clock measures
// the neighbours too.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    const std::vector<Shape> shapes = make_shapes();

    CountingSink counter;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) draw_frame(counter, shapes, nullptr);
    const double raster_seconds = seconds_since(start);

    kovrel::Canvas canvas;
    if (const auto failure = canvas.open(width, height)) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 1;
    }
    kovrel::RendererSink& sink = canvas.sink();
    start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    for (int f = 0; f < frames; ++f) {
        canvas.clear_frame();
        draw_frame(sink, shapes, &canvas);
        canvas.present();
    }
    const double sdl_seconds = seconds_since(start);
    const double sdl_cpu_seconds = cpu_seconds() - cpu_start;

    const double calls_per_frame = static_cast<double>(counter.calls) / frames;
    std::printf("shapes per frame:         %d circles + %d triangles (%.0f rows)\n",
                shapes_per_frame, shapes_per_frame, calls_per_frame);
    std::printf("frames per second:        %.1f (rasteriser and SDL software renderer)\n",
                frames / sdl_seconds);
    std::printf("frames per CPU second:    %.1f (the same, counting only this process's CPU time)\n",
                frames / sdl_cpu_seconds);
    std::printf("rasteriser alone:         %.1f frames per second, %.1f ns per row\n",
                frames / raster_seconds, raster_seconds * 1e9 / static_cast<double>(counter.calls));
    return 0;
}
