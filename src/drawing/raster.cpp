#include "drawing/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "support/interrupt.h"

namespace kovrel {

namespace {

// Signed 32-bit arithmetic that wraps instead of overflowing.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_twice(std::int32_t a) noexcept { return wrap_add(a, a); }

// Largest m with m * m <= n.
std::uint64_t isqrt(std::uint64_t n) noexcept {
    auto m = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (m > 0 && m * m > n) --m;
    while ((m + 1) * (m + 1) <= n) ++m;
    return m;
}

// A closed range of integers; empty when first > last.
struct Span {
    std::int64_t first = 0, last = -1;
    bool empty() const { return first > last; }
    bool contains(std::int64_t v) const { return first <= v && v <= last; }
};

Span intersect(Span a, Span b) { return {std::max(a.first, b.first), std::min(a.last, b.last)}; }

// The numbers v in [0, 2^31) for which c + v (direction +1) or c - v (direction -1),
// wrapped to 32 bits, lies in [0, size): at most two ranges, as the wrapped sum passes
// through [0, size) at most once per turn of the 32-bit circle.
std::array<Span, 2> landing_in(std::int32_t c, int direction, std::int32_t size) {
    std::array<Span, 2> out{};
    if (size <= 0) return out;
    const std::uint32_t start = direction > 0
                                    ? 0u - static_cast<std::uint32_t>(c)
                                    : static_cast<std::uint32_t>(c) - static_cast<std::uint32_t>(size - 1);
    const std::int64_t first = start;
    const std::int64_t last = first + size - 1;
    constexpr std::int64_t turn = std::int64_t{1} << 32;
    const Span walkable{0, std::numeric_limits<std::int32_t>::max()};
    out[0] = intersect({first, std::min(last, turn - 1)}, walkable);
    if (last >= turn) out[1] = intersect({0, last - turn}, walkable);
    return out;
}

// The midpoint circle walk: step k has y = k and an x that falls by at most one per step;
// the walk ends before the first step with x < y. All arithmetic wraps in 32 bits.
//
// For radii below 2^28 the decision term 2 (err - x) + 1 never wraps, and the walk has a
// closed form: err = (y + 1)^2 + (x - 1)^2 - (r - 1)^2 - 1 always, and x at step k is the
// largest integer below 1.5 + sqrt(T), T = (r - 1)^2 - (k + 1)^2 + 2.25, for as long as
// that bound falls by less than one per step, that is up to the last step k with
// (2k + 1)^2 < 4T (`safe_end_`, a step or two before the walk's end). Jumps land there
// exactly; the rest is walked. Larger radii are always walked.
class CircleWalk {
public:
    explicit CircleWalk(std::uint32_t radius) : r_(static_cast<std::int32_t>(radius)) {
        if (r_ < 0) {
            stop();
            return;
        }
        x_ = r_;
        closed_form_ = r_ >= 2 && r_ < (std::int32_t{1} << 28);
        if (closed_form_) safe_end_ = last_safe_step();
    }

    bool done() const { return x_ < y_; }
    // No step after this one can be reached (y <= x <= r).
    std::int64_t last_possible_step() const { return r_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }

    // One step of the walk, exactly as drawn: y up, then x down where the midpoint test
    // says so.
    void step() {
        y_ = wrap_add(y_, 1);
        err_ = wrap_add(err_, wrap_add(wrap_twice(y_), 1));
        if (wrap_add(wrap_twice(wrap_sub(err_, x_)), 1) > 0) {
            x_ = wrap_sub(x_, 1);
            err_ = wrap_add(err_, wrap_sub(1, wrap_twice(x_)));
        }
    }

    // Moves forward to the first step with y >= step_index or x <= x_bound, or to the end.
    void advance(std::int64_t step_index, std::int64_t x_bound) {
        if (done() || y_ >= step_index || x_ <= x_bound) return;
        if (closed_form_ && y_ < safe_end_) {
            const std::int64_t target =
                std::min({step_index, first_step_with_x_at_most(x_bound), safe_end_});
            jump(target);
        }
        walk_until(step_index, x_bound);
    }

    // Ends the walk (an interrupt).
    void stop() {
        x_ = -1;
        y_ = 0;
    }

private:
    // step() repeated until y >= step_index, x <= x_bound or the end, polling for Ctrl-C
    // between rounds: a long walk then ends early, and the interpreter notices the same flag
    // right after the drawing call returns.
    void walk_until(std::int64_t step_index, std::int64_t x_bound) {
        // y <= x < 2^31 throughout, so the bounds fit in 32 bits.
        const auto y_stop = static_cast<std::int32_t>(std::min<std::int64_t>(step_index, std::int64_t{x_} + 1));
        const auto x_stop = static_cast<std::int32_t>(std::max<std::int64_t>(x_bound, -1));
        std::int32_t x = x_, y = y_, err = err_;
        while (x >= y && y < y_stop && x > x_stop) {
            for (int round = 0; round < 65536 && x >= y && y < y_stop && x > x_stop; ++round) {
                y = wrap_add(y, 1);
                err = wrap_add(err, wrap_add(wrap_twice(y), 1));
                if (wrap_add(wrap_twice(wrap_sub(err, x)), 1) > 0) {
                    x = wrap_sub(x, 1);
                    err = wrap_add(err, wrap_sub(1, wrap_twice(x)));
                }
            }
            if (interrupt_requested.load(std::memory_order_relaxed)) {
                stop();
                return;
            }
        }
        x_ = x;
        y_ = y;
        err_ = err;
    }

    std::int64_t r_minus_1_squared_times_4() const {
        const std::int64_t r1 = r_ - 1;
        return 4 * r1 * r1;
    }

    std::int64_t last_safe_step() const {
        const std::int64_t limit = r_minus_1_squared_times_4() + 9;
        auto safe = [limit](std::int64_t k) {
            return (2 * k + 1) * (2 * k + 1) + 4 * (k + 1) * (k + 1) < limit;
        };
        auto k = static_cast<std::int64_t>((r_ - 1) / std::sqrt(2.0));
        while (k > 0 && !safe(k)) --k;
        while (safe(k + 1)) ++k;
        return k;
    }

    // Within the closed form: the first step whose x is at most v (v < r). Beyond safe_end_
    // the answer is only a lower bound, which is all advance() needs.
    std::int64_t first_step_with_x_at_most(std::int64_t v) const {
        if (v >= r_) return y_;
        if (v < 1) return safe_end_;
        // x_k > v  <=>  (2(v + 1) - 3)^2 < 4T  <=>  4(k + 1)^2 < 4(r - 1)^2 + 9 - (2v - 1)^2
        const std::int64_t m = r_minus_1_squared_times_4() + 9 - (2 * v - 1) * (2 * v - 1);
        return static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(m - 1) / 4));
    }

    void jump(std::int64_t k) {
        if (k <= y_) return;
        const std::int64_t d = r_minus_1_squared_times_4() + 9 - 4 * (k + 1) * (k + 1);
        const std::int64_t x = static_cast<std::int64_t>((isqrt(static_cast<std::uint64_t>(d - 1)) + 3) / 2);
        const std::int64_t r1 = r_ - 1;
        const std::int64_t err = (k + 1) * (k + 1) + (x - 1) * (x - 1) - r1 * r1 - 1;
        y_ = static_cast<std::int32_t>(k);
        x_ = static_cast<std::int32_t>(x);
        err_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(err)));
    }

    std::int32_t r_;
    std::int32_t x_ = 0, y_ = 0, err_ = 0;
    bool closed_form_ = false;
    std::int64_t safe_end_ = 0;
};

// Walks `walk` and calls visit(x, y) for every step whose y lies in one of `steps` or whose
// x lies in one of `xs`; the steps in between are skipped. Visited steps come in order.
template <std::size_t S, std::size_t X, class Visit>
void walk_visible(CircleWalk& walk, const std::array<Span, S>& steps, const std::array<Span, X>& xs,
                  Visit&& visit) {
    while (!walk.done()) {
        const std::int64_t k = walk.y(), x = walk.x();
        const bool wanted = std::any_of(steps.begin(), steps.end(), [k](Span s) { return s.contains(k); }) ||
                            std::any_of(xs.begin(), xs.end(), [x](Span s) { return s.contains(x); });
        if (wanted) {
            visit(walk.x(), walk.y());
            walk.step();
            continue;
        }
        std::int64_t next_step = std::numeric_limits<std::int64_t>::max();
        for (const Span s : steps) {
            if (!s.empty() && s.first > k && s.first <= walk.last_possible_step()) {
                next_step = std::min(next_step, s.first);
            }
        }
        std::int64_t next_x = -1;
        for (const Span s : xs) {
            if (!s.empty() && s.last < x) next_x = std::max(next_x, s.last);
        }
        if (next_step == std::numeric_limits<std::int64_t>::max() && next_x < 0) return;
        walk.advance(next_step, next_x);
    }
}

template <std::size_t N, std::size_t M>
std::array<Span, N + M> join(const std::array<Span, N>& a, const std::array<Span, M>& b) {
    std::array<Span, N + M> out{};
    std::copy(a.begin(), a.end(), out.begin());
    std::copy(b.begin(), b.end(), out.begin() + N);
    return out;
}

// Hands over the part of row y from x1 to x2 (either order) that lies in the frame.
void clipped_row(PixelSink& sink, const Frame& frame, std::int64_t x1, std::int64_t x2, std::int64_t y) {
    if (y < 0 || y >= frame.height) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, frame.width - 1);
    if (x1 > x2) return;
    sink.fill(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y),
              static_cast<std::int32_t>(x2 - x1 + 1), 1);
}

void clipped_column(PixelSink& sink, const Frame& frame, std::int64_t x, std::int64_t y1, std::int64_t y2) {
    if (x < 0 || x >= frame.width) return;
    y1 = std::max<std::int64_t>(y1, 0);
    y2 = std::min<std::int64_t>(y2, frame.height - 1);
    if (y1 > y2) return;
    sink.fill(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y1), 1,
              static_cast<std::int32_t>(y2 - y1 + 1));
}

void plot_visible(PixelSink& sink, const Frame& frame, std::int32_t x, std::int32_t y) {
    // A clamped coordinate is never inside the frame, and an unclamped one is itself.
    if (frame.contains(x, y)) sink.point(x, y);
}

// Bresenham from (xs, ys) to (xe, ye), both ends included, handing over only the points in
// the frame. The walk moves along its major axis (x when dx >= dy) every step and along
// the other where the exact fraction crosses a half: after i major steps it has taken
// floor((2 minor i + major - 1) / (2 major)) minor steps, and its error term is
// dx (1 + y steps) - dy (1 + x steps). The points in the frame are one run of steps (both
// coordinates move monotonically), found from those formulas; only that run is walked.
// Steps are counted in 64 bits, so lines longer than 2^31 end too.
void plot_line(PixelSink& sink, const Frame& frame, std::int32_t xs, std::int32_t ys, std::int32_t xe,
               std::int32_t ye) {
    const std::int64_t dx = std::abs(std::int64_t{xe} - xs);
    const std::int64_t dy = std::abs(std::int64_t{ye} - ys);
    const std::int64_t sx = xe > xs ? 1 : -1;
    const std::int64_t sy = ye > ys ? 1 : -1;

    const bool x_major = dx >= dy;
    const std::int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
    const std::int64_t major_start = x_major ? xs : ys, minor_start = x_major ? ys : xs;
    const std::int64_t major_dir = x_major ? sx : sy, minor_dir = x_major ? sy : sx;
    const std::int64_t major_size = x_major ? frame.width : frame.height;
    const std::int64_t minor_size = x_major ? frame.height : frame.width;
    auto minor_steps = [major, minor](std::int64_t i) -> std::int64_t {
        if (major == 0) return 0;
        return static_cast<std::int64_t>((static_cast<__int128>(2 * minor) * i + major - 1) / (2 * major));
    };
    // The steps (or minor steps) after which a coordinate starting at `start` and moving
    // in `dir` lies in [0, size).
    auto inside = [](std::int64_t start, std::int64_t dir, std::int64_t size) -> Span {
        return dir > 0 ? Span{-start, size - 1 - start} : Span{start - size + 1, start};
    };

    Span run = intersect(inside(major_start, major_dir, major_size), {0, major});
    const Span minor_run = intersect(inside(minor_start, minor_dir, minor_size), {0, minor});
    if (run.empty() || minor_run.empty()) return;
    // minor_steps never falls: binary searches for where it enters and leaves minor_run.
    auto first_reaching = [&](std::int64_t wanted) {
        std::int64_t lo = 0, hi = major + 1;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (minor_steps(mid) >= wanted) hi = mid; else lo = mid + 1;
        }
        return lo;
    };
    run = intersect(run, {first_reaching(minor_run.first), first_reaching(minor_run.last + 1) - 1});
    if (run.empty()) return;

    const std::int64_t i = run.first, j = minor_steps(i);
    const std::int64_t x_steps = x_major ? i : j, y_steps = x_major ? j : i;
    std::int64_t x = xs + sx * x_steps, y = ys + sy * y_steps;
    std::int64_t err = static_cast<std::int64_t>(static_cast<__int128>(dx) * (1 + y_steps) -
                                                 static_cast<__int128>(dy) * (1 + x_steps));
    for (std::int64_t left = run.last - run.first + 1; left > 0; --left) {
        plot_visible(sink, frame, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        if (y == ye && x == xe) return;
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

struct Corner { std::int32_t x, y; };

// Widens [low, high] by where the edge s-e crosses row y (y lies within the edge's rows).
// An edge along the row contributes both of its ends. Crossings are never NaN (the corners
// are finite and the edge is not flat), so plain comparisons do what fmin and fmax would.
inline void widen(float& low, float& high, float x) {
    low = x < low ? x : low;
    high = x > high ? x : high;
}

void add_crossing(const Corner& s, const Corner& e, std::int64_t y, float& low, float& high) {
    if (s.y == e.y) {
        widen(low, high, static_cast<float>(s.x));
        widen(low, high, static_cast<float>(e.x));
        return;
    }
    const float t = static_cast<float>(y - s.y) / static_cast<float>(std::int64_t{e.y} - s.y);
    widen(low, high, static_cast<float>(s.x) + static_cast<float>(std::int64_t{e.x} - s.x) * t);
}

// float -> int32 with saturation; NaN gives 0.
std::int32_t saturate(float v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

void fill_rect(PixelSink& sink, const Frame& frame, const ClampedRect& rect) {
    const std::int64_t x1 = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t y1 = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t x2 = std::min<std::int64_t>(std::int64_t{rect.x} + rect.w - 1, frame.width - 1);
    const std::int64_t y2 = std::min<std::int64_t>(std::int64_t{rect.y} + rect.h - 1, frame.height - 1);
    if (x1 > x2 || y1 > y2) return;
    sink.fill(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1),
              static_cast<std::int32_t>(x2 - x1 + 1), static_cast<std::int32_t>(y2 - y1 + 1));
}

void draw_outline_rect(PixelSink& sink, const Frame& frame, const ClampedRect& rect) {
    const std::int64_t left = rect.x, top = rect.y;
    const std::int64_t right = left + rect.w - 1, bottom = top + rect.h - 1;
    clipped_row(sink, frame, left, right, top);
    clipped_row(sink, frame, left, right, bottom);
    clipped_column(sink, frame, left, top, bottom);
    clipped_column(sink, frame, right, top, bottom);
}

void draw_outline_circle(PixelSink& sink, const Frame& frame, std::int32_t cx, std::int32_t cy,
                         std::uint32_t radius) {
    // Four of the eight points of a step sit on rows cy +- y, four on columns cx +- y: only
    // steps where one of those is in the frame can show anything.
    const auto steps = join(join(landing_in(cy, 1, frame.height), landing_in(cy, -1, frame.height)),
                            join(landing_in(cx, 1, frame.width), landing_in(cx, -1, frame.width)));
    CircleWalk walk(radius);
    walk_visible(walk, steps, std::array<Span, 0>{}, [&](std::int32_t x, std::int32_t y) {
        plot_visible(sink, frame, wrap_add(cx, x), wrap_add(cy, y));
        plot_visible(sink, frame, wrap_sub(cx, x), wrap_add(cy, y));
        plot_visible(sink, frame, wrap_add(cx, x), wrap_sub(cy, y));
        plot_visible(sink, frame, wrap_sub(cx, x), wrap_sub(cy, y));
        plot_visible(sink, frame, wrap_add(cx, y), wrap_add(cy, x));
        plot_visible(sink, frame, wrap_sub(cx, y), wrap_add(cy, x));
        plot_visible(sink, frame, wrap_add(cx, y), wrap_sub(cy, x));
        plot_visible(sink, frame, wrap_sub(cx, y), wrap_sub(cy, x));
    });
}

// fill_circle for a circle that lies wholly inside the frame: nothing wraps or clamps, and
// all of it is drawn. Rows cy +- y of the steps that share an x have the same width and go
// as one rectangle, as do the rows cy +- x of each such run.
void fill_inner_circle(PixelSink& sink, std::int32_t cx, std::int32_t cy, std::int32_t r) {
    CircleWalk walk(static_cast<std::uint32_t>(r));
    while (!walk.done()) {
        const std::int32_t x = walk.x(), first_y = walk.y();
        std::int32_t last_y = first_y;
        for (walk.step(); !walk.done() && walk.x() == x; walk.step()) last_y = walk.y();
        // Rows cy + first_y .. cy + last_y and their mirror, from cx - x to cx + x.
        // (Row cy, y = 0, is its own mirror: drawn once.)
        const std::int32_t height = last_y - first_y + 1;
        const std::int32_t mirrored = first_y == 0 ? height - 1 : height;
        sink.fill(cx - x, cy + first_y, 2 * x + 1, height);
        if (mirrored > 0) sink.fill(cx - x, cy - last_y, 2 * x + 1, mirrored);
        // Rows cy +- x, from cx - last_y to cx + last_y (the widest of the run).
        sink.fill(cx - last_y, cy + x, 2 * last_y + 1, 1);
        sink.fill(cx - last_y, cy - x, 2 * last_y + 1, 1);
    }
}

void fill_circle(PixelSink& sink, const Frame& frame, std::int32_t cx, std::int32_t cy,
                 std::uint32_t radius) {
    const std::int64_t r = static_cast<std::int32_t>(radius);
    if (r >= 0 && frame.contains(cx - r, cy - r) && frame.contains(cx + r, cy + r)) {
        fill_inner_circle(sink, cx, cy, static_cast<std::int32_t>(r));
        return;
    }
    // Each step draws rows cy +- y from cx - x to cx + x, and rows cy +- x from cx - y to
    // cx + y. The first two are wanted on the steps whose rows are in the frame. The other
    // two repeat a row for every step with the same x: their lines are merged into one per
    // run of equal x (consecutive lines overlap or touch, as at most one end jumps when a
    // coordinate wraps and the other moves by one, so the union is one line), for the runs
    // whose rows are in the frame.
    const auto rows_by_step = join(landing_in(cy, 1, frame.height), landing_in(cy, -1, frame.height));
    const auto rows_by_x = join(landing_in(cy, 1, frame.height), landing_in(cy, -1, frame.height));
    struct Run {
        std::int32_t x = -1;
        std::int64_t low = 0, high = 0;
    } run;
    auto end_run = [&] {
        if (run.x < 0) return;
        clipped_row(sink, frame, run.low, run.high, clamp_coordinate(wrap_add(cy, run.x)));
        clipped_row(sink, frame, run.low, run.high, clamp_coordinate(wrap_sub(cy, run.x)));
        run.x = -1;
    };
    CircleWalk walk(radius);
    walk_visible(walk, rows_by_step, rows_by_x, [&](std::int32_t x, std::int32_t y) {
        const std::int64_t left = clamp_coordinate(wrap_sub(cx, x)), right = clamp_coordinate(wrap_add(cx, x));
        clipped_row(sink, frame, left, right, clamp_coordinate(wrap_add(cy, y)));
        clipped_row(sink, frame, left, right, clamp_coordinate(wrap_sub(cy, y)));

        if (x != run.x) end_run();
        const std::int64_t a = clamp_coordinate(wrap_sub(cx, y)), b = clamp_coordinate(wrap_add(cx, y));
        const std::int64_t low = std::min(a, b), high = std::max(a, b);
        if (run.x < 0) {
            run = {x, low, high};
        } else {
            run.low = std::min(run.low, low);
            run.high = std::max(run.high, high);
        }
    });
    end_run();
}

void draw_outline_triangle(PixelSink& sink, const Frame& frame, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    plot_line(sink, frame, x1, y1, x2, y2);
    plot_line(sink, frame, x2, y2, x3, y3);
    plot_line(sink, frame, x3, y3, x1, y1);
}

void fill_triangle(PixelSink& sink, const Frame& frame, std::int32_t x1, std::int32_t y1,
                   std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    // Stable order by y: corners on one row keep their argument order.
    Corner a{x1, y1}, b{x2, y2}, c{x3, y3};
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) {
        std::swap(b, c);
        if (b.y < a.y) std::swap(a, b);
    }
    if (a.y == c.y) return;

    // Each row depends on its own y only: rows outside the frame are not computed.
    const std::int64_t top = std::max<std::int64_t>(a.y, 0);
    const std::int64_t bottom = std::min<std::int64_t>(c.y, frame.height - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        float low = INFINITY, high = -INFINITY;
        add_crossing(a, c, y, low, high);
        if (y <= b.y) add_crossing(a, b, y, low, high);
        if (y >= b.y) add_crossing(b, c, y, low, high);
        clipped_row(sink, frame, clamp_coordinate(saturate(std::trunc(low))),
                    clamp_coordinate(saturate(std::ceil(high))), y);
    }
}

}  // namespace kovrel
