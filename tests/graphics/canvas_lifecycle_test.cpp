// Window creation, failure undo and teardown order, against a fake SDL that records every
// call and can be told to fail one of them.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"
#include "builtins/library_state.h"
#include "drawing/canvas.h"
#include "drawing/sdl_library.h"
#include "script_harness.h"
#include "support/fatal.h"

namespace kovrel {
namespace {

using Calls = std::vector<std::string>;

// The lambdas in table() capture nothing, so what they record and read sits in static members.
// That state is shared by every canvas in the process and outlives a test, which is why the
// fixture clears it in SetUp.
struct FakeSdl {
    static inline Calls calls;
    static inline std::string failing;  // the call that fails, as it appears in `calls`
    static inline std::deque<SDL_Event> events;

    // Records the call before comparing it, so a failing call still appears in the list. An empty
    // `failing` matches nothing, because no recorded call is empty text.
    static int result(const std::string& call) {
        calls.push_back(call);
        return call == failing ? -1 : 0;
    }
    // Compares the whole flag value, so two subsystems asked for in one call would show up as "?"
    // and fail the expected list.
    static std::string subsystem(Uint32 flags) {
        return flags == SDL_INIT_VIDEO ? "video" : flags == SDL_INIT_EVENTS ? "events" : "?";
    }

    static SdlLibrary table() {
        SdlLibrary t{};
        t.SetHint = [](const char* name, const char* value) {
            calls.push_back("SetHint(" + std::string(name) + ", " + value + ")");
            return SDL_TRUE;
        };
        t.Init = [](Uint32 flags) { return result("Init(" + std::to_string(flags) + ")"); };
        t.InitSubSystem = [](Uint32 f) { return result("InitSubSystem(" + subsystem(f) + ")"); };
        t.QuitSubSystem = [](Uint32 f) { calls.push_back("QuitSubSystem(" + subsystem(f) + ")"); };
        t.Quit = [] { calls.push_back("Quit"); };
        // Fixed text, so a test can tell which messages carry SDL's own error: those ending in "no
        // luck".
        t.GetError = [] { return "no luck"; };
        t.CreateWindow = [](const char* title, int x, int y, int w, int h, Uint32 flags) {
            const bool undefined = x == SDL_WINDOWPOS_UNDEFINED && y == SDL_WINDOWPOS_UNDEFINED;
            const int failed = result("CreateWindow(" + std::string(title) + ", " +
                                      std::to_string(w) + "x" + std::to_string(h) + ", " +
                                      (undefined ? "undefined" : "placed") + ", " +
                                      std::to_string(flags) + ")");
            // Any non-null value will do as a handle: the fake's functions ignore the window and
            // renderer they are given and never read through them.
            return failed != 0 ? nullptr : reinterpret_cast<SDL_Window*>(0x1000);
        };
        t.CreateRenderer = [](SDL_Window*, int index, Uint32 flags) {
            const int failed = result("CreateRenderer(" + std::to_string(index) + ", " +
                                      std::to_string(flags) + ")");
            return failed != 0 ? nullptr : reinterpret_cast<SDL_Renderer*>(0x2000);
        };
        t.DestroyRenderer = [](SDL_Renderer*) { calls.push_back("DestroyRenderer"); };
        t.DestroyWindow = [](SDL_Window*) { calls.push_back("DestroyWindow"); };
        // No icon surface: keeps the icon out of the call lists.
        t.CreateRGBSurfaceFrom = [](void*, int, int, int, int, Uint32, Uint32, Uint32, Uint32) {
            return static_cast<SDL_Surface*>(nullptr);
        };
        t.SetRenderDrawColor = [](SDL_Renderer*, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
            return result("SetRenderDrawColor(" + std::to_string(r) + ", " + std::to_string(g) +
                          ", " + std::to_string(b) + ", " + std::to_string(a) + ")");
        };
        t.RenderClear = [](SDL_Renderer*) { return result("RenderClear"); };
        // Writes one call as one entry, its rectangles parted by "; ", so a test sees both the
        // batching and the exact geometry: a single {5, 2, 1, 478} becomes "RenderFillRects(5, 2,
        // 1, 478)".
        t.RenderFillRects = [](SDL_Renderer*, const SDL_Rect* rects, int count) {
            std::string call = "RenderFillRects(";
            for (int i = 0; i < count; ++i) {
                const SDL_Rect& r = rects[i];
                call += (i == 0 ? "" : "; ") + std::to_string(r.x) + ", " + std::to_string(r.y) +
                        ", " + std::to_string(r.w) + ", " + std::to_string(r.h);
            }
            return result(call + ")");
        };
        // Only the number of points is kept, so an expected list cannot tell where they were
        // drawn.
        t.RenderDrawPoints = [](SDL_Renderer*, const SDL_Point*, int count) {
            return result("RenderDrawPoints(" + std::to_string(count) + ")");
        };
        t.RenderFlush = [](SDL_Renderer*) { return result("RenderFlush"); };
        // Reports failure without recording it, so the query stays out of the expected lists and
        // `failing` has no effect on it.
        t.GetRendererInfo = [](SDL_Renderer*, SDL_RendererInfo*) { return -1; };
        // The output size is 640 x 480 whatever size the window was opened with, and the query is
        // not recorded.
        t.GetRendererOutputSize = [](SDL_Renderer*, int* w, int* h) {
            *w = 640;
            *h = 480;
            return 0;
        };
        t.RenderPresent = [](SDL_Renderer*) { calls.push_back("RenderPresent"); };
        // Hands out the queued events from the front and returns 0 once none are left. Polls are
        // not recorded, so call lists do not depend on how many events were read.
        t.PollEvent = [](SDL_Event* event) {
            if (events.empty()) return 0;
            *event = events.front();
            events.pop_front();
            return 1;
        };
        return t;
    }
};

class CanvasLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        FakeSdl::calls.clear();
        FakeSdl::failing.clear();
        FakeSdl::events.clear();
        replace_canvas();
    }
    // Tears the canvas down (as the interpreter's end does) and starts a fresh one.
    void replace_canvas() {
        // Destroying an open canvas records its teardown calls, so a test that goes on comparing
        // lists must discard them with take_calls() afterwards.
        canvas.reset();
        canvas.emplace();
        // Set before open() is called, so that the opening calls already go to the fake.
        canvas->library = &fake;
    }
    // The calls made since the last look.
    Calls take_calls() { return std::exchange(FakeSdl::calls, {}); }
    bool empty_state() const {
        return !canvas->sdl_handle && !canvas->window_renderer && !canvas->event_pump &&
               !canvas->window_open;
    }

    // Declared before the canvas because members are destroyed in reverse order: a canvas still
    // open at the end of a test makes its teardown calls through this table.
    const SdlLibrary fake = FakeSdl::table();
    // Optional, so that a test can destroy the canvas midway and look at the calls its destructor
    // made.
    std::optional<Canvas> canvas;
};

// What a successful open(640, 480) records. The failure test picks entries by index (0 the hint, 3
// the window, 4 the renderer, 5 the events), so a new step here shifts those too.
const Calls opening = {"SetHint(SDL_NO_SIGNAL_HANDLERS, 1)", "Init(0)", "InitSubSystem(video)",
                       "CreateWindow(Kovrel, 640x480, undefined, 0)", "CreateRenderer(-1, 0)",
                       "InitSubSystem(events)"};

TEST_F(CanvasLifecycle, OpensEverythingAndTearsDownInOrder) {
    EXPECT_EQ(canvas->open(640, 480), std::nullopt);
    EXPECT_EQ(take_calls(), opening);
    EXPECT_TRUE(canvas->sdl_handle && canvas->window_renderer && canvas->event_pump);
    EXPECT_TRUE(canvas->window_open);

    canvas.reset();
    // Not the plain reverse of opening: events are initialised last, yet video is shut down before
    // them. The renderer goes before its window, and Quit comes last.
    EXPECT_EQ(take_calls(), (Calls{"DestroyRenderer", "DestroyWindow", "QuitSubSystem(video)",
                                   "QuitSubSystem(events)", "Quit"}));
}

TEST_F(CanvasLifecycle, SecondOpenDoesNothing) {
    ASSERT_EQ(canvas->open(640, 480), std::nullopt);
    take_calls();
    canvas->window_open = false;  // as after the close button
    // A different size on purpose: the first window must be kept, and the closed flag must not be
    // set back to open.
    EXPECT_EQ(canvas->open(100, 100), std::nullopt);
    EXPECT_EQ(take_calls(), Calls{});
    EXPECT_FALSE(canvas->window_open);
}

TEST_F(CanvasLifecycle, EachFailureUndoesItsStepsAndLeavesNothing) {
    struct Case {
        std::string failing;
        std::uint32_t width, height;
        std::string message;
        Calls calls;
    };
    const std::string hint = opening[0];
    const Calls video = {hint, "Init(0)", "InitSubSystem(video)"};
    // Takes its list by value, so each row extends a copy and `video` stays the common prefix.
    auto with = [](Calls calls, std::initializer_list<std::string> more) {
        calls.insert(calls.end(), more);
        return calls;
    };
    // Each row lists the steps reached, then the undoing of those that succeeded; the step that
    // failed is not undone. Rows with an empty `failing` are refused for their size before
    // CreateWindow is called: 2147483648 is one more than a 32-bit int holds. When both sides are
    // too large, the width is the one reported.
    const Case cases[] = {
        {"Init(0)", 640, 480, "Failed to initialize SDL2: no luck", {hint, "Init(0)"}},
        {"InitSubSystem(video)", 640, 480, "Failed to get video subsystem: no luck",
         with(video, {"Quit"})},
        {"", 4294967295u, 100, "Failed to create window: Window width (4294967295) is too high.",
         with(video, {"QuitSubSystem(video)", "Quit"})},
        {"", 100, 2147483648u, "Failed to create window: Window height (2147483648) is too high.",
         with(video, {"QuitSubSystem(video)", "Quit"})},
        {"", 4294967295u, 4294967295u,
         "Failed to create window: Window width (4294967295) is too high.",
         with(video, {"QuitSubSystem(video)", "Quit"})},
        {"CreateWindow(Kovrel, 640x480, undefined, 0)", 640, 480,
         "Failed to create window: SDL error: no luck",
         with(video, {opening[3], "QuitSubSystem(video)", "Quit"})},
        {"CreateRenderer(-1, 0)", 640, 480, "Failed to create canvas: SDL error: no luck",
         with(video, {opening[3], opening[4], "DestroyWindow", "QuitSubSystem(video)", "Quit"})},
        {"InitSubSystem(events)", 640, 480, "Failed to create event pump: no luck",
         with(video, {opening[3], opening[4], opening[5], "DestroyRenderer", "DestroyWindow",
                      "QuitSubSystem(video)", "Quit"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeSdl::failing = c.failing;
        EXPECT_EQ(canvas->open(c.width, c.height), c.message);
        EXPECT_EQ(take_calls(), c.calls);
        EXPECT_TRUE(empty_state());

        // Nothing is left over: a later attempt starts again from SDL_Init.
        FakeSdl::failing.clear();
        EXPECT_EQ(canvas->open(640, 480), std::nullopt);
        EXPECT_EQ(take_calls(), opening);
        replace_canvas();
        // Drops the teardown calls of the canvas just replaced, which would otherwise head the
        // next row's list.
        take_calls();
    }
}

TEST_F(CanvasLifecycle, PresentReadsEveryEventAndStopsOnlyForQuitOrEscape) {
    auto key = [](SDL_Keycode code, Uint8 repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        return e;
    };
    auto of_type = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    struct Case { const char* name; std::vector<SDL_Event> events; bool open_after; };
    // A repeated Escape key-down counts like a first one, while its release does not. The last row
    // puts a key after the quit event, to check that reading goes on past it.
    const Case cases[] = {
        {"nothing", {}, true},
        {"other keys and mouse", {key(SDLK_a, 0), key(SDLK_SPACE, 0), of_type(SDL_MOUSEMOTION)}, true},
        {"escape released only", {[] { SDL_Event e{}; e.type = SDL_KEYUP; e.key.keysym.sym = SDLK_ESCAPE; return e; }()}, true},
        {"quit", {of_type(SDL_QUIT)}, false},
        {"escape", {key(SDLK_ESCAPE, 0)}, false},
        {"escape repeat", {key(SDLK_ESCAPE, 1)}, false},
        {"quit behind other events", {key(SDLK_a, 0), of_type(SDL_QUIT), key(SDLK_b, 0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas for each case, since a window closed by one case would stay closed in the
        // next.
        Canvas fresh;
        fresh.library = &fake;
        ASSERT_EQ(fresh.open(640, 480), std::nullopt);
        // Queued only after open(), so that present() is what has to drain them.
        FakeSdl::events.assign(c.events.begin(), c.events.end());
        // Clears the opening calls, along with the teardown calls left by the previous case's
        // canvas.
        take_calls();
        fresh.present();
        EXPECT_EQ(take_calls(), Calls{"RenderPresent"});
        EXPECT_TRUE(FakeSdl::events.empty()) << "the queue is drained";
        EXPECT_EQ(fresh.window_open, c.open_after);
        // Once closed, it stays closed; the window keeps working.
        fresh.present();
        EXPECT_EQ(fresh.window_open, c.open_after);
        EXPECT_TRUE(fresh.has_window());
    }
}

// The built-ins through a script, on the fake.
class CanvasBuiltins : public CanvasLifecycle {
protected:
    void SetUp() override {
        CanvasLifecycle::SetUp();
        // The interpreter has a canvas of its own, apart from the fixture's `canvas`, which stays
        // unopened in these tests and so adds no calls.
        canvas_of(interp).library = &fake;
    }
    Interpreter interp{standard_library()};
};

TEST_F(CanvasBuiltins, ScriptWithoutWindowMakesNoSdlCall) {
    {
        // The inner scope ends the interpreter before the calls are checked, so its teardown must
        // be silent too. The two window() calls have too few or wrong arguments and must open
        // nothing.
        Interpreter local(standard_library());
        canvas_of(local).library = &fake;
        testing::run_script(local, R"(
            clear()
            present()
            draw(rect(0, 0, 5, 5), color(1, 2, 3))
            fill(circle(1, 1, 1), color(1, 2, 3))
            let open = is_open()
            let w = window_width()
            window(1)
            window("a", 100)
        )");
    }
    EXPECT_EQ(FakeSdl::calls, Calls{});
}

TEST_F(CanvasBuiltins, DrawingSetsItsOwnColourAndWrongPairsTouchNothing) {
    testing::run_script(interp, "window(640, 480)");
    take_calls();
    // A colour missing, the pair swapped, two shapes, and a number for a shape: none may even set
    // the draw colour.
    testing::run_script(interp, R"(
        draw(rect(1, 2, 3, 4), 5)
        draw(color(9, 9, 9), rect(1, 2, 3, 4))
        fill(rect(1, 2, 3, 4), rect(1, 2, 3, 4))
        fill(5, color(9, 9, 9))
    )");
    EXPECT_EQ(take_calls(), Calls{});
    // Colour parts are cut to whole numbers and wrap at 256: 300 becomes 44, -1 becomes 255 and
    // 127.9 becomes 127. The zero width still fills one column, and rows 2 to 479 make the height
    // 478.
    testing::run_script(interp, "fill(rect(5, 2, 0, 4294967291), color(300, -1, 127.9))");
    // Only the part inside the 640 x 480 frame reaches SDL.
    EXPECT_EQ(take_calls(), (Calls{"SetRenderDrawColor(44, 255, 127, 255)",
                                   "RenderFillRects(5, 2, 1, 478)"}));
    // Clearing sets black itself, whatever colour the fill before it left behind.
    testing::run_script(interp, "clear()");
    EXPECT_EQ(take_calls(), (Calls{"SetRenderDrawColor(0, 0, 0, 255)", "RenderClear"}));
}

TEST_F(CanvasBuiltins, RefusedColourOrClearEndsTheRun) {
    testing::run_script(interp, "window(640, 480)");
    struct Case { const char* failing; const char* script; const char* message; };
    const Case cases[] = {
        {"SetRenderDrawColor(0, 0, 0, 255)", "clear()", "no luck"},
        {"RenderClear", "clear()", "Could not clear: no luck"},
        {"SetRenderDrawColor(1, 2, 3, 255)", "draw(circle(5, 5, 2), color(1, 2, 3))", "no luck"},
    };
    for (const Case& c : cases) {
        // Must match the recorded text exactly, colour included. One interpreter and window serve
        // all rows, so each script also runs after the previous row's error.
        FakeSdl::failing = c.failing;
        try {
            testing::run_script(interp, c.script);
            // Reached only when the script ends without throwing.
            ADD_FAILURE() << c.script << " went on";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace kovrel
