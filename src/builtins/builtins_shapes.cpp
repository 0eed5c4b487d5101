// The shape built-ins: rect, color, circle, triangle make plain drawing values; draw and
// fill put them on the window's frame, outlined or solid, in a given colour.
//
// Constructors evaluate all their arguments before testing any, and keep the low bits of
// each integer (32 for coordinates and sizes, 8 for colour channels).
#include <array>

#include "builtins/builtins.h"
#include "builtins/library_state.h"
#include "drawing/raster.h"
#include "drawing/renderer_sink.h"
#include "support/fatal.h"
#include "support/interrupt.h"

namespace kovrel {

namespace {

// Evaluates the first N arguments, all of them, then converts them; nothing if any is not
// a number.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> integer_args(Interpreter& interp, const Args& args) {
    std::array<Value, N> values;
    for (std::size_t i = 0; i < N; ++i) values[i] = interp.evaluate(*args[i]);
    std::array<std::int64_t, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto n = to_int_arg(values[i]);
        if (!n) return std::nullopt;
        numbers[i] = *n;
    }
    return numbers;
}

constexpr std::int32_t low_i32(std::int64_t v) { return static_cast<std::int32_t>(v); }
constexpr std::uint32_t low_u32(std::int64_t v) { return static_cast<std::uint32_t>(v); }
constexpr std::uint8_t low_u8(std::int64_t v) { return static_cast<std::uint8_t>(v); }

enum class Style { Outline, Solid };

// Draws `shape` in `color`; any other pair of values draws nothing and leaves the draw
// colour alone.
void draw_shape(Canvas& canvas, const Value& shape, const Value& color, Style style) {
    if (!canvas.has_window() || !color.is(ValueKind::Color)) return;
    switch (shape.kind()) {
        case ValueKind::Rect:
        case ValueKind::Circle:
        case ValueKind::Triangle:
            break;
        case ValueKind::Integer:
        case ValueKind::Float:
        case ValueKind::String:
        case ValueKind::Boolean:
        case ValueKind::Array:
        case ValueKind::Dict:
        case ValueKind::Function:
        case ValueKind::Color:
        case ValueKind::Null:
        case ValueKind::Error:
            return;
    }

    const ColorRGB rgb = color.as_color();
    canvas.set_draw_color(rgb.r, rgb.g, rgb.b);
    RendererSink& sink = canvas.sink();
    const Frame frame = sink.frame();
    const bool solid = style == Style::Solid;

    if (shape.is(ValueKind::Rect)) {
        const RectObject& r = shape.as_rect();
        const ClampedRect clamped = clamp_rect(r.x, r.y, r.w, r.h);
        if (solid) {
            fill_rect(sink, frame, clamped);
        } else {
            draw_outline_rect(sink, frame, clamped);
        }
    } else if (shape.is(ValueKind::Circle)) {
        const CircleXYR c = shape.as_circle();
        if (solid) {
            fill_circle(sink, frame, c.x, c.y, c.radius);
        } else {
            draw_outline_circle(sink, frame, c.x, c.y, c.radius);
        }
    } else {
        const TriangleObject& t = shape.as_triangle();
        if (solid) {
            fill_triangle(sink, frame, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
        } else {
            draw_outline_triangle(sink, frame, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
        }
    }
    // The next shape may set another colour.
    sink.submit();
    // Ctrl-C cut a long walk short: the entry is abandoned here, as at a loop step.
    if (interrupt_requested.exchange(false)) throw FatalError("interrupted");
}

Value draw_or_fill(Interpreter& interp, const Args& args, Style style) {
    const Value shape = interp.evaluate(*args[0]);
    const Value color = interp.evaluate(*args[1]);
    draw_shape(canvas_of(interp), shape, color, style);
    return Value();
}

}  // namespace

Value builtin_rect(Interpreter& interp, const Args& args) {
    const auto n = integer_args<4>(interp, args);
    if (!n) return Value();
    return Value::rect(low_i32((*n)[0]), low_i32((*n)[1]), low_u32((*n)[2]), low_u32((*n)[3]));
}

Value builtin_color(Interpreter& interp, const Args& args) {
    const auto n = integer_args<3>(interp, args);
    if (!n) return Value();
    return Value::color(low_u8((*n)[0]), low_u8((*n)[1]), low_u8((*n)[2]));
}

Value builtin_circle(Interpreter& interp, const Args& args) {
    const auto n = integer_args<3>(interp, args);
    if (!n) return Value();
    return Value::circle(low_i32((*n)[0]), low_i32((*n)[1]), low_u32((*n)[2]));
}

Value builtin_triangle(Interpreter& interp, const Args& args) {
    const auto n = integer_args<6>(interp, args);
    if (!n) return Value();
    const auto& v = *n;
    return Value::triangle(low_i32(v[0]), low_i32(v[1]), low_i32(v[2]), low_i32(v[3]),
                           low_i32(v[4]), low_i32(v[5]));
}

Value builtin_draw(Interpreter& interp, const Args& args) {
    return draw_or_fill(interp, args, Style::Outline);
}

Value builtin_fill(Interpreter& interp, const Args& args) {
    return draw_or_fill(interp, args, Style::Solid);
}

}  // namespace kovrel
