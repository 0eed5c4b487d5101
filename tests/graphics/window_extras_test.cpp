// The window extensions on a real SDL2 window under a headless driver: input injected as
// events and read through present, text pixels, saved frames read back, pacing of present.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "headless_window.h"
#include "builtins/library_state.h"
#include "drawing/image_library.h"
#include "drawing/sdl_library.h"
#include "support/library_symbol.h"

namespace kovrel {
namespace {

namespace fs = std::filesystem;

// Results are compared as display text, so one table of strings can expect null, booleans, numbers
// and strings alike.
std::string shown(const Value& v) { return display_string(v); }

// Events go through the canvas's own SDL, whose handle stays empty until a script opens a window,
// so a test runs window() before it pushes input. The pushed events reach the script's input
// functions at the next present().
class WindowExtras : public testing::HeadlessWindow {
protected:
    void push(SDL_Event event) {
        // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error, so 1 is demanded exactly. A failed ASSERT leaves this helper,
        // not the test that called it.
        ASSERT_EQ(canvas_of(interp).sdl().PushEvent(&event), 1) << canvas_of(interp).sdl().GetError();
    }
    void push_key(Uint32 type, SDL_Keycode code) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        push(e);
    }
    void push_mouse(Uint32 type, int x, int y, Uint8 button = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union: motion and button lie over the same bytes, so the member written
        // must be the one that the type selects. A motion event ignores the button argument.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }

    // The pixels that are not black, as the smallest box holding them.
    struct Box { int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0; };
    // Both edges are inclusive: a single lit pixel at (3, 4) gives left = right = 3 and top =
    // bottom = 4. With nothing lit the edges keep their starting values (INT_MAX and -1), so check
    // count before relying on them.
    Box lit_box() {
        Box box;
        for (const auto& [pixel, colour] : lit_pixels()) {
            box.left = std::min(box.left, pixel.first);
            box.right = std::max(box.right, pixel.first);
            box.top = std::min(box.top, pixel.second);
            box.bottom = std::max(box.bottom, pixel.second);
            ++box.count;
        }
        return box;
    }

    // The process id and the test name keep parallel runs and neighbouring tests apart. A leftover
    // directory of the same name is emptied first, and the caller removes the new one when it is
    // done.
    fs::path temp_dir() {
        const fs::path dir = fs::temp_directory_path() /
                             ("kovrel-extras-" + std::to_string(getpid()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
};

TEST_F(WindowExtras, WithoutAWindow) {
    struct Case { const char* call; const char* result; };
    // Without a window a well-formed question about keys or buttons answers false, while an
    // unknown key name, a wrong type or a button out of range answers null: mouse_pressed(3) is
    // false, mouse_down(4) is null. The mouse position has no value yet, so it is null too.
    const Case cases[] = {
        {"key_down(\"a\")", "false"},        {"key_pressed(\"space\")", "false"},
        {"key_down(\"F1\")", "null"},        {"key_down(65)", "null"},
        {"key_down()", "null"},              {"mouse_x()", "null"},
        {"mouse_y()", "null"},               {"mouse_down()", "false"},
        {"mouse_pressed(3)", "false"},       {"mouse_down(4)", "null"},
        {"mouse_down(\"left\")", "null"},    {"frame_rate(30)", "null"},
        {"typeof(time())", "float"},         {"time() >= 0.0", "true"},
        {"text(0, 0, \"hi\", color(1, 2, 3))", "null"},
        {"text(0, 0, \"hi\")", "null"},      {"save_frame()", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(eval(c.call)), c.result) << c.call;
    EXPECT_FALSE(canvas_of(interp).sdl_handle) << "no extension opens SDL by itself";
    ::testing::internal::CaptureStderr();
    // Given a path, the call gets as far as looking for a window, so it reports failure with false
    // and a message; with no argument, in the table above, it gives null.
    EXPECT_EQ(shown(eval("save_frame(\"a.png\")")), "false");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "save_frame: no window is open\n");
}

TEST_F(WindowExtras, ANameTheScriptBindsKeepsItsMeaning) {
    // One name is bound to a function and the other to a plain number. Both hide the extension:
    // calling the number gives null, where the time extension would give a float.
    run("def text(a, b, c, d) { return \"mine\" }\nlet time = 5");
    EXPECT_EQ(shown(eval("text(1, 2, 3, 4)")), "mine");
    EXPECT_EQ(shown(eval("time()")), "null");
}

TEST_F(WindowExtras, InputIsWhatTheLastPresentSaw) {
    run("window(64, 48)");
    push_key(SDL_KEYDOWN, SDLK_a);
    push_mouse(SDL_MOUSEMOTION, 10, 20);
    // The button event carries its own position, one pixel on from the motion before it. The later
    // event wins, which is why mouse_x() and mouse_y() are expected to be 11 and 21 and not 10 and
    // 20.
    push_mouse(SDL_MOUSEBUTTONDOWN, 11, 21, SDL_BUTTON_LEFT);
    EXPECT_EQ(shown(eval("key_down(\"a\")")), "false") << "events wait for present";
    run("present()");
    struct Case { const char* call; const char* result; };
    const Case after_first[] = {
        {"key_down(\"a\")", "true"},   {"key_pressed(\"a\")", "true"},
        {"key_down(\"b\")", "false"},  {"mouse_x()", "11"},
        {"mouse_y()", "21"},           {"mouse_down()", "true"},
        {"mouse_pressed(1)", "true"},  {"mouse_down(3)", "false"},
        {"is_open()", "true"},
    };
    for (const Case& c : after_first) EXPECT_EQ(shown(eval(c.call)), c.result) << c.call;

    run("present()");  // nothing new: still held, no longer pressed
    const Case after_second[] = {
        {"key_down(\"a\")", "true"},  {"key_pressed(\"a\")", "false"},
        {"mouse_down()", "true"},     {"mouse_pressed()", "false"},
    };
    for (const Case& c : after_second) EXPECT_EQ(shown(eval(c.call)), c.result) << c.call;

    push_key(SDL_KEYUP, SDLK_a);
    // Positions are clamped to the 64 by 48 window: x = -30 becomes 0 and y = 500 becomes 48 - 1 =
    // 47. The release still counts although it happened outside.
    push_mouse(SDL_MOUSEBUTTONUP, -30, 500, SDL_BUTTON_LEFT);  // released outside the window
    // Escape does two things in one present: it is recorded as a pressed key, and it clears
    // is_open().
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    run("present()");
    const Case after_third[] = {
        {"key_down(\"a\")", "false"},      {"mouse_down()", "false"},
        {"mouse_x()", "0"},                {"mouse_y()", "47"},
        {"key_pressed(\"escape\")", "true"}, {"is_open()", "false"},
    };
    for (const Case& c : after_third) EXPECT_EQ(shown(eval(c.call)), c.result) << c.call;
}

TEST_F(WindowExtras, TextLandsInItsBoxAntiAliasedInItsColour) {
    run("window(200, 100)\nclear()\ntext(20, 30, \"Hello\", color(255, 0, 0))");
    const Box box = lit_box();
    ASSERT_GT(box.count, 40);
    // Five columns of about 0.6 of 16 pixels, one line of about 19 pixels.
    EXPECT_GE(box.left, 20);
    // Five columns of 9.6 pixels, each rounded up to 10, plus one pixel of tolerance: 20 + 50 + 1
    // = 71 is the last column allowed.
    EXPECT_LE(box.right, 20 + 5 * 10 + 1);
    EXPECT_GE(box.top, 30);
    EXPECT_LE(box.bottom, 30 + 19);
    int full = 0, partial = 0;
    for (const auto& [pixel, colour] : lit_pixels()) {
        // The mask keeps green and blue. Red blended over the black that clear() left can only
        // give darker reds, so a bit here would mean a wrong colour or background.
        EXPECT_EQ(colour & 0x00FFFF, 0u) << "only red at " << pixel.first << "," << pixel.second;
        if (colour == 0xFF0000) ++full;
        else ++partial;
    }
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 10) << "edges are blended, not cut";

    // A larger size makes a larger box; a number shows as its display text.
    run("clear()\ntext(0, 0, 1234, color(255, 255, 255), 40)");
    // At size 40 a column is about 0.6 * 40 = 24 pixels, so four digits span about 96; the bound
    // of 80 leaves room for the blank margins of the outer digits.
    const Box big = lit_box();
    EXPECT_GT(big.bottom - big.top, 25);
    EXPECT_GT(big.right - big.left, 80);
}

TEST_F(WindowExtras, BadTextDrawsNothingOrStaysBounded) {
    run("window(120, 60)");
    // These calls are refused or land far outside the window: sizes just past both ends of the
    // range, a size too large for any integer type, wrong types, and positions at the ends of the
    // 64-bit range, where adding an offset could overflow.
    for (const char* call : {"text(0, 0, \"x\", color(255, 255, 255), 0)",
                             "text(0, 0, \"x\", color(255, 255, 255), -5)",
                             "text(0, 0, \"x\", color(255, 255, 255), 1001)",
                             "text(0, 0, \"x\", color(255, 255, 255), 99999999999999999999999.0)",
                             "text(0, 0, \"x\", color(255, 255, 255), \"big\")",
                             "text(0, 0, \"x\", 7)",
                             "text(\"a\", 0, \"x\", color(255, 255, 255))",
                             "text(9223372036854775807, -9223372036854775807, \"x\", color(255, 255, 255))"}) {
        // Clearing before each call makes the count below belong to that call alone.
        run("clear()");
        EXPECT_EQ(shown(eval(call)), "null") << call;
        EXPECT_EQ(lit_box().count, 0) << call;
    }
    // The largest size, a ten-million-character line, a million lines and bytes that are
    // not UTF-8 all draw what fits in the window.
    for (const char* call : {"text(0, 0, \"W\", color(255, 255, 255), 1000)",
                             "text(0, 0, slice(\"\", 0, 0), color(255, 255, 255))",
                             "text(-5, 0, long, color(255, 255, 255))",
                             "text(0, -1000, lines, color(255, 255, 255))",
                             "text(0, 0, bad, color(255, 255, 255))"}) {
        run("clear()");
        // The variable a call names has to exist before the call runs, so its text decides which
        // one is built here. Doubling "w" 23 times gives 2^23 = 8,388,608 characters.
        if (std::string(call).find("long") != std::string::npos) {
            run("let long = \"w\"\nfor i in 0..23 { long = concat(long, long) }");
        }
        if (std::string(call).find("lines") != std::string::npos) {
            // Twenty doublings give 2^20 = 1,048,576 lines. The call starts at y = -1000, so the
            // first lines lie above the window and have to be skipped before anything shows.
            run("let lines = \"line\\n\"\nfor i in 0..20 { lines = concat(lines, lines) }");
        }
        if (std::string(call).find("bad") != std::string::npos) {
            // The bytes are set as a variable directly, without passing through the lexer. The
            // length of 8 covers the six escaped bytes and the two letters.
            interp.set_variable(intern("bad"), Value::string(std::string("\xFF\xC0\x80\xED\xA0\x80ok", 8)));
        }
        EXPECT_EQ(shown(eval(call)), "null") << call;
    }
    // Each round starts with clear(), so this sees only the last call's pixels; the call with the
    // malformed bytes must stay last in the list.
    EXPECT_GT(lit_box().count, 0) << "the replacement characters and \"ok\" are drawn";
}

TEST_F(WindowExtras, SavedFrameReadsBackEqualToTheFrame) {
    const fs::path dir = temp_dir();
    const std::string file = (dir / "frame.png").string();
    run("window(90, 70)\nclear()\nfill(rect(5, 5, 40, 30), color(10, 200, 30))\n"
        "fill(circle(60, 40, 20), color(250, 120, 7))\n"
        "text(3, 45, \"Kv\", color(255, 255, 255), 20)");
    EXPECT_EQ(shown(eval("save_frame(\"" + file + "\")")), "true");

    std::string error;
    const ImageLibrary* image = load_image_library(error);
    ASSERT_NE(image, nullptr) << error;
    decltype(&::SDL_ConvertSurfaceFormat) convert = nullptr;
    // RTLD_NOLOAD succeeds only if the library is already in the process, so the conversion comes
    // from an SDL that is loaded and not from a second copy. It still adds a reference, which
    // dlclose below gives back.
    void* sdl_handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(sdl_handle != nullptr && load_symbol(sdl_handle, "SDL_ConvertSurfaceFormat", convert));

    SDL_Surface* loaded = image->Load(file.c_str());
    ASSERT_NE(loaded, nullptr) << canvas_of(interp).sdl().GetError();
    // A PNG may load in another pixel layout. Converting to ARGB8888 makes each pixel one 32-bit
    // value that can be compared with the frame. The result is a new surface, so the loaded one
    // can be freed at once.
    SDL_Surface* argb = convert(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    canvas_of(interp).sdl().FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    ASSERT_EQ(argb->w, 90);
    ASSERT_EQ(argb->h, 70);
    const auto expected = frame();
    int differing = 0;
    for (int y = 0; y < 70; ++y) {
        // Rows are pitch bytes apart, which may be more than 90 * 4, so the row address is
        // computed in bytes before the cast to pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(argb->pixels) + y * argb->pitch);
        // The frame has no padding between rows: pixel (5, 2) is entry 2 * 90 + 5 = 185. The mask
        // drops the alpha byte, so only colours are compared.
        for (int x = 0; x < 90; ++x)
            if ((row[x] & 0xFFFFFF) != (expected[y * 90 + x] & 0xFFFFFF)) ++differing;
    }
    canvas_of(interp).sdl().FreeSurface(argb);
    dlclose(sdl_handle);
    EXPECT_EQ(differing, 0);
    fs::remove_all(dir);
}

TEST_F(WindowExtras, SaveFrameSaysWhyItCannotWrite) {
    const fs::path dir = temp_dir();
    fs::create_directory(dir / "folder.png");
    // Opening /dev/full works but writing to it fails with "No space left on device", so this row
    // reaches the error after a successful open; the folder fails earlier.
    fs::create_symlink("/dev/full", dir / "full.png");
    run("window(32, 32)");
    struct Case { std::string path; std::string stderr_line; };
    const std::string d = dir.string();
    const Case cases[] = {
        {d + "/folder.png", "save_frame: cannot write " + d + "/folder.png: Is a directory\n"},
        {d + "/full.png", "save_frame: cannot write " + d + "/full.png: No space left on device\n"},
        {d + "/none/x.png", "save_frame: cannot write " + d + "/none/x.png: No such file or directory\n"},
        {d + "/x.jpg", "save_frame: the path does not end in \".png\": " + d + "/x.jpg\n"},
        // A line feed in the path: the message stays one line.
        {d + "/no\\nne/x.png", "save_frame: cannot write " + d + "/no?ne/x.png: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The path is pasted into Kovrel source, so the backslash and n in the last row become a
        // line feed only when the script is read. The expected message shows that character as a
        // question mark.
        EXPECT_EQ(shown(eval("save_frame(\"" + c.path + "\")")), "false") << c.path;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_line);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(shown(eval("save_frame(5)")), "false");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "save_frame: the path is not a string\n");

    if (geteuid() != 0) {  // root writes anywhere
        fs::create_directory(dir / "locked");
        // Without write permission the directory can still be entered, but no file can be created
        // in it, which gives "Permission denied" and not a missing path.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(shown(eval("save_frame(\"" + d + "/locked/x.png\")")), "false");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "save_frame: cannot write " + d + "/locked/x.png: Permission denied\n");
        // Deleting entries of a directory needs write permission on it, so the permission is
        // restored before the tree is removed.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
    fs::remove_all(dir);
}

// Time moves only when the pacer sleeps, so the test takes no real waiting and the clock's reading
// is exactly the sum of the requested sleeps.
class CountingClock final : public FrameClock {
public:
    Duration now() override { return time; }
    void sleep_for(Duration d) override { time += d; ++sleeps; }
    Duration time{0};
    int sleeps = 0;
};

TEST_F(WindowExtras, PresentIsPacedOnlyWithAWindow) {
    CountingClock clock;
    // The pacer holds a pointer to this local clock, so the clock has to outlive every present()
    // the test runs.
    canvas_of(interp).pacer.clock = &clock;
    run("frame_rate(50)\nfor i in 0..10 { present() }");
    EXPECT_EQ(clock.sleeps, 0) << "no window, no frames to pace";
    // The rate set before the window existed still applies. The first present has no earlier frame
    // to wait for; the other 100 wait 1/50 s each, 100 * 20 ms = 2 s.
    run("window(16, 16)\nfor i in 0..101 { present() }");
    EXPECT_EQ(clock.time, std::chrono::seconds(2));
    // A negative rate ends the pacing: had 50 stayed in force, these ten frames would have moved
    // the clock on by 200 ms.
    run("frame_rate(-5)\nfor i in 0..10 { present() }");
    EXPECT_EQ(clock.time, std::chrono::seconds(2));
    // The second rate is a 1 with 300 zeros, a finite float far beyond any integer type. Neither
    // it nor the string may add waiting time.
    run("frame_rate(\"fast\")\nframe_rate(1" + std::string(300, '0') + ".0)\nfor i in 0..10 { present() }");
    EXPECT_EQ(clock.time, std::chrono::seconds(2));
}

}  // namespace
}  // namespace kovrel
