// The game examples played headless: keys and mouse injected at given frames, frames read
// back and looked at where the game draws its score, its paddle or the painting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "drawing/image_library.h"
#include "drawing/sdl_library.h"
#include "scripted_session.h"

namespace kovrel {
namespace {

namespace fs = std::filesystem;
using tools::Frame;
using tools::Session;

// Plays the example scripts through a scripted session and judges the frames read back from it.
// Each test loads a script, hands it to play with timed input and the frame numbers to keep, then
// compares regions between frames or looks for exact colours. play's own checks are non-fatal, so
// a test carries on after one fails, and later lookups with at() rely on the requested frames
// having been kept. The fixture skips the tests when SDL2 cannot be loaded.
std::string example(const char* name) {
    std::ifstream in(fs::path(KOVREL_EXAMPLES_DIR) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plays `script` for `last_frame` frames with the given input, keeping the frames asked for.
Session play(const std::string& script, long last_frame, std::vector<std::string> input,
             std::set<long> frames) {
    Session session;
    session.last_frame = last_frame;
    session.frames_to_read = std::move(frames);
    for (const std::string& entry : input) {
        // An entry that does not parse fails the test but is left out, and the session still runs
        // with the rest.
        const auto event = tools::parse_event(entry);
        EXPECT_TRUE(event) << entry;
        if (event) session.events.push_back(*event);
    }
    EXPECT_EQ(tools::run_session(script, session), "");
    // A script that ends early, or runs past last_frame, fails here before its pixels are judged.
    EXPECT_EQ(session.frames_shown, last_frame);
    for (long n : session.frames_to_read) {
        // contains comes first because [] on a missing key would insert an empty frame.
        EXPECT_TRUE(session.frames.contains(n) && !session.frames[n].pixels.empty()) << "frame " << n;
    }
    return session;
}

struct Region { int left, top, right, bottom; };  // right and bottom excluded

// The region's pixels, to compare between frames.
std::vector<std::uint32_t> pixels_in(const Frame& frame, Region r) {
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(frame.at(x, y));
    return out;
}

// Counts exact matches only, so a pixel blended at the edge of a letter does not count. Checks on
// text therefore ask for more than some number of pixels, not an exact total.
int count_colour(const Frame& frame, Region r, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : pixels_in(frame, r)) n += p == colour ? 1 : 0;
    return n;
}

class Examples : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (load_sdl_library(error) == nullptr) GTEST_SKIP() << "SDL2 not available: " << error;
    }
};

constexpr std::uint32_t white = 0xF0F0F0;

TEST_F(Examples, BreakoutScoresMovesLosesAndRestarts) {
    // Hold left from the start; launch three balls; each is missed after a brick or two.
    // The third miss ends the game; space then starts a new one.
    const Session s = play(example("breakout.kv"), 420,
                           {"1 key_down left", "5 key_down space", "6 key_up space",
                            "125 key_down space", "126 key_up space", "245 key_down space",
                            "246 key_up space", "400 key_down space", "401 key_up space"},
                           {4, 40, 100, 380, 420});
    // Frame 4 comes before the first launch at frame 5, so its score, lives and bricks serve as
    // the baseline for the later frames. The paddle is not compared with it, since left is already
    // held from frame 1.
    const Region score{0, 10, 200, 45};
    const Region lives{500, 10, 640, 45};
    const Region big_message{150, 262, 490, 296};
    const Region bottom_bricks{0, 170, 640, 188};
    const std::uint32_t bottom_brick_colour = 0x9B5DE5;
    const Frame& start = s.frames.at(4);
    const Frame& hit = s.frames.at(100);

    EXPECT_NE(pixels_in(start, score), pixels_in(hit, score)) << "the score changed";
    EXPECT_LT(count_colour(hit, bottom_bricks, bottom_brick_colour),
              count_colour(start, bottom_bricks, bottom_brick_colour)) << "a brick is gone";
    EXPECT_GT(count_colour(start, score, white), 50) << "the score is drawn";

    // Bottom is excluded, so this covers rows 444 and 445 across the full width.
    const Region paddle_row{0, 444, 640, 446};
    EXPECT_EQ(count_colour(s.frames.at(40), {0, 444, 84, 446}, white), 2 * 84)
        << "the paddle went to the left edge";
    // The same 168 white pixels as in the leftmost 84 columns, now counted over the whole width:
    // none lie further right, so the paddle is exactly at the edge.
    EXPECT_EQ(count_colour(s.frames.at(40), paddle_row, white), 2 * 84);

    // Frame 380 falls before the key press at 400 that restarts the game.
    EXPECT_GT(count_colour(s.frames.at(380), big_message, white), 300) << "GAME OVER";
    const Frame& restarted = s.frames.at(420);
    EXPECT_EQ(count_colour(restarted, big_message, white), 0);
    EXPECT_EQ(pixels_in(restarted, score), pixels_in(start, score)) << "the score is 0 again";
    EXPECT_EQ(pixels_in(restarted, lives), pixels_in(start, lives)) << "three lives again";
    EXPECT_EQ(count_colour(restarted, bottom_bricks, bottom_brick_colour),
              count_colour(start, bottom_bricks, bottom_brick_colour)) << "a full wall again";

    // 60 frames a second: 419 waits of a sixtieth between 420 frames.
    EXPECT_NEAR(std::chrono::duration<double>(s.paced_wait).count(), 419.0 / 60.0, 1.0 / 60.0);
}

TEST_F(Examples, PaintDrawsPicksColoursErasesAndSaves) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("kovrel-paint-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);  // the script saves painting.png in the current directory
    const Session s = play(example("paint.kv"), 80,
                           {"5 move 100 100", "6 mouse_down 100 100 1", "10 move 300 200",
                            "20 mouse_up 300 200 1", "30 key_down 5", "31 key_up 5",
                            "35 mouse_down 150 400 1", "40 move 700 500", "50 mouse_up 700 500 1",
                            "60 key_down s", "61 key_up s", "70 mouse_down 300 200 3",
                            "72 mouse_up 300 200 3"},
                           {4, 55, 75});
    // Restored before the ASSERT checks below, which leave the test at once when they fail.
    fs::current_path(previous);

    const std::uint32_t red = 0xEF476F, green = 0x06D6A0;
    const Frame& before = s.frames.at(4);
    const Frame& painted = s.frames.at(55);
    const Region canvas{0, 40, 800, 600};
    // The canvas starts at row 40, so it holds 800 by 560 pixels, and every one must be black.
    EXPECT_EQ(count_colour(before, canvas, 0), 800 * 560) << "a blank canvas";
    // One move event takes the stroke from (100, 100) to (300, 200). The midpoint (200, 150) is
    // coloured only if the script joins the two positions instead of dotting each.
    for (auto [x, y] : {std::pair{100, 100}, {200, 150}, {299, 199}})
        EXPECT_EQ(painted.at(x, y), red) << x << "," << y;
    // Key 5 is pressed between the strokes, so the second is green; (425, 450) is its midpoint.
    for (auto [x, y] : {std::pair{150, 400}, {425, 450}, {700, 500}})
        EXPECT_EQ(painted.at(x, y), green) << x << "," << y;
    // Two points away from both strokes stay black.
    EXPECT_EQ(painted.at(50, 550), 0u);
    EXPECT_EQ(painted.at(600, 100), 0u);
    EXPECT_EQ(s.frames.at(75).at(300, 200), 0u) << "the right button erases";
    // The far end of the same stroke keeps its colour, so erasing affects only the area near the
    // pointer.
    EXPECT_EQ(s.frames.at(75).at(100, 100), red);

    std::string error;
    const ImageLibrary* image = load_image_library(error);
    ASSERT_NE(image, nullptr) << error;
    SDL_Surface* saved = image->Load((dir / "painting.png").c_str());
    ASSERT_NE(saved, nullptr) << "s saved painting.png";
    EXPECT_EQ(saved->w, 800);
    EXPECT_EQ(saved->h, 600);
    // The loaded surface belongs to the caller, and its size has to be read before it is freed.
    tools::detail::real->FreeSurface(saved);
    fs::remove_all(dir);
}

TEST_F(Examples, BouncingBallsMoveAtSixtyFrames) {
    const Session s = play(example("bouncing_balls.kv"), 120, {}, {10, 120});
    const Frame& early = s.frames.at(10);
    const Frame& late = s.frames.at(120);
    const Region sky{0, 0, 800, 590};
    int coloured = 0;
    // Any colour other than black counts, so the check does not depend on the balls' colours.
    for (std::uint32_t p : pixels_in(early, sky)) coloured += p != 0 ? 1 : 0;
    EXPECT_GT(coloured, 5000) << "balls are drawn";
    EXPECT_NE(pixels_in(early, sky), pixels_in(late, sky)) << "and they move";
    // 120 frames have 119 waits between them, about 1.98 seconds, with one frame of tolerance.
    EXPECT_NEAR(std::chrono::duration<double>(s.paced_wait).count(), 119.0 / 60.0, 1.0 / 60.0);
}

}  // namespace
}  // namespace kovrel
