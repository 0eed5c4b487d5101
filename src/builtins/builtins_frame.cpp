// The frame extensions: time, frame_rate, text, save_frame.
//
// A library that text or save_frame needs and cannot load (SDL2_ttf, SDL2_image, the font)
// is named once on standard error; those calls then give Null and the script goes on.
#include <chrono>
#include <string>
#include <vector>

#include "builtins/extensions.h"
#include "builtins/library_state.h"
#include "drawing/png_file.h"
#include "support/output.h"

namespace kovrel {

namespace {

// The start of the run: time() counts from here. Set while the program starts.
const auto run_start = std::chrono::steady_clock::now();

constexpr int default_text_size = 16;

// Writes `line` to standard error unless it was written before in this process: a missing
// library is worth one line, not one per frame.
void say_once(const std::string& line) {
    static std::vector<std::string> said;
    for (const std::string& s : said)
        if (s == line) return;
    said.push_back(line);
    err_line(line);
}

// `text` on one line: control characters (a line feed in a path) become '?'.
std::string one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

Value builtin_time(Interpreter&, const Args&) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - run_start;
    return Value::floating(elapsed.count());
}

Value builtin_frame_rate(Interpreter& interp, const Args& args) {
    const auto rate = to_float_arg(interp.evaluate(*args[0]));
    canvas_of(interp).pacer.set_rate(rate ? *rate : 0.0);
    return Value();
}

Value builtin_text(Interpreter& interp, const Args& args) {
    // All arguments first, left to right; then the tests.
    const Value x = interp.evaluate(*args[0]);
    const Value y = interp.evaluate(*args[1]);
    const Value shown = interp.evaluate(*args[2]);
    const Value colour = interp.evaluate(*args[3]);
    const Value size = args.size() > 4 ? interp.evaluate(*args[4]) : Value::integer(default_text_size);

    const auto left = to_int_arg(x);
    const auto top = to_int_arg(y);
    const auto pixels = to_int_arg(size);
    if (!left || !top || !pixels || !colour.is(ValueKind::Color)) return Value();
    if (*pixels < smallest_text_size || *pixels > largest_text_size) return Value();
    Canvas& canvas = canvas_of(interp);
    if (!canvas.has_window()) return Value();

    const ColorRGB rgb = colour.as_color();
    const TextRenderer::Style style{rgb.r, rgb.g, rgb.b, static_cast<int>(*pixels)};
    // A string is drawn from where it lies: no copy of a long text.
    std::string other_text;
    if (!shown.is(ValueKind::String)) other_text = display_string(shown);
    const std::string_view text = shown.is(ValueKind::String) ? shown.as_string() : other_text;
    const auto missing = canvas.text.draw(canvas.sdl(), canvas.window_renderer->renderer(), text,
                                          *left, *top, style);
    if (missing) say_once("text: " + *missing);
    return Value();
}

Value builtin_save_frame(Interpreter& interp, const Args& args) {
    const Value path = interp.evaluate(*args[0]);
    const auto refuse = [](const std::string& why) {
        err_line("save_frame: " + one_line(why));
        return Value::boolean(false);
    };
    const Canvas& canvas = canvas_of(interp);
    if (!canvas.has_window()) return refuse("no window is open");
    if (!path.is(ValueKind::String)) return refuse("the path is not a string");
    const std::string_view name = path.as_string();
    if (!name.ends_with(".png")) return refuse("the path does not end in \".png\": " + std::string(name));

    int width = 0, height = 0;
    if (!canvas.frame_size(width, height) || width <= 0 || height <= 0) return refuse("the frame has no size");
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::string error;
    if (!canvas.read_frame(width, pixels.data(), error)) return refuse("cannot read the frame: " + error);

    const PngResult result = save_png(canvas.sdl(), std::string(name), width, height, pixels.data(), false);
    switch (result.status) {
        case PngResult::Status::Saved: return Value::boolean(true);
        case PngResult::Status::LibraryMissing: say_once("save_frame: " + result.reason); return Value();
        case PngResult::Status::Failed: return refuse(result.reason);
    }
    return Value();
}

}  // namespace kovrel
