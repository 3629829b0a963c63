// Replays of the real app: a bot run recorded headless plays back exactly on three layouts,
// and in a window under Xvfb as a window's run does; a replay edited by one input event is
// caught at the first digest after it, naming the frame and the field, headless and in a
// window; a damaged file is refused naming it; a version 1 file is still played back;
// every run keeps the last three replays. And the recorder on a real engine: the focus's
// changes between frames, which the frames' focus alone does not show, are kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/replay/replay_file.hpp"
#include "engine/replay/replay_recorder.hpp"
#include "tests/app/app_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::test {
namespace {

namespace fs = std::filesystem;

class AppReplay : public ::testing::Test {
  protected:
    fs::path dir = engine::testing::ProcessTempDir() /
                   ("app-replay-" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // A headless bot run of `seconds` of the game scene from `layout`, recorded into `file`.
    AppRun Record(int layout, const fs::path& file, const std::string& seconds = "12") {
        const fs::path data = dir / ("data-" + std::to_string(layout));
        fs::create_directories(data);
        std::ofstream(data / "settings.json")
            << "{\"format\": 1, \"values\": {\"StageLevel\": " << layout
            << ", \"FBStageLevel\": " << layout + 1 << "}}";
        return RunApp({"--headless", "--seconds", seconds, "--seed", "11", "--data-dir",
                       data.string(), "--record", file.string()},
                      dir);
    }

    // The app with a display: Xvfb's.
    AppRun RunInWindow(const std::vector<std::string>& args) {
        return RunApp(args, dir, {"xvfb-run", "-a", "-s", "-screen 0 720x1280x24"});
    }

    // A replay played back in a small window (llvmpipe draws it faster).
    AppRun PlayInWindow(const fs::path& file) {
        return RunInWindow({"--replay", file.string(), "--size", "180x320"});
    }
};

bool HasXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

#define SKIP_WITHOUT_XVFB()                                                                 \
    if (!HasXvfb())                                                                         \
    GTEST_SKIP() << "xvfb-run is not installed (Debian xvfb): no virtual X server to open " \
                    "the window on"

TEST_F(AppReplay, ABotRunPlaysBackExactlyOnThreeLayouts) {
    for (int layout : {0, 13, 27}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        const fs::path file = dir / ("layout-" + std::to_string(layout) + ".brvr");
        const AppRun recorded = Record(layout, file);
        ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
        engine::Replay replay;
        std::string error;
        ASSERT_TRUE(engine::LoadReplay(file, replay, error)) << error;
        EXPECT_GT(replay.digests.size(), 10u);
        EXPECT_NE(replay.settings.find("\"StageLevel\": " + std::to_string(layout)),
                  std::string::npos);

        const AppRun played = RunApp({"--replay", file.string()}, dir);
        EXPECT_EQ(played.exitCode, 0) << played.output;
        EXPECT_NE(played.output.find("the replay played back exactly: " +
                                     std::to_string(replay.frames.size()) + " frames"),
                  std::string::npos)
            << played.output;
    }
}

// A window's frames come at the display's pace: their times and the display's clock are in
// the replay, which plays back headless all the same.
TEST_F(AppReplay, ARunInAWindowPlaysBackHeadless) {
    SKIP_WITHOUT_XVFB();
    const fs::path file = dir / "window.brvr";
    const AppRun recorded = RunInWindow({"--bot", "--seconds", "4", "--seed", "4", "--data-dir",
                                         (dir / "data").string(), "--record", file.string()});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    ASSERT_NE(recorded.output.find("brovik: a 540x960 window"), std::string::npos)
        << recorded.output;
    engine::Replay replay;
    std::string error;
    ASSERT_TRUE(engine::LoadReplay(file, replay, error)) << error;
    EXPECT_EQ(replay.screen, engine::Vec2(540, 960));
    const AppRun played = RunApp({"--replay", file.string()}, dir);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("the replay played back exactly"), std::string::npos)
        << played.output;
}

// With a display a replay plays back in the window, each frame drawn, and exactly: the
// window's own frame times, mouse and viewport do not reach the game. Its window is the
// replay's screen size unless --size says otherwise.
TEST_F(AppReplay, ABotRunAndAWindowRunPlayBackExactlyInAWindow) {
    SKIP_WITHOUT_XVFB();
    const fs::path headless = dir / "headless.brvr";
    ASSERT_EQ(Record(13, headless, "6").exitCode, 0);
    const fs::path window = dir / "window.brvr";
    const AppRun recorded = RunInWindow({"--bot", "--seconds", "4", "--seed", "4", "--data-dir",
                                         (dir / "data").string(), "--record", window.string()});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const struct {
        const char* name;
        fs::path file;
        std::vector<std::string> size;
        const char* windowSaid;
    } cases[] = {
        {"headless, at its screen size", headless, {}, "brovik: a 1080x1920 window on "},
        {"headless, in a small window", headless, {"--size", "180x320"}, "a 180x320 window"},
        {"in a window, at its size", window, {}, "brovik: a 540x960 window on "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Replay replay;
        std::string error;
        ASSERT_TRUE(engine::LoadReplay(c.file, replay, error)) << error;
        std::vector<std::string> args = {"--replay", c.file.string()};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const AppRun played = RunInWindow(args);
        EXPECT_EQ(played.exitCode, 0) << played.output;
        EXPECT_NE(played.output.find(std::string(c.windowSaid)), std::string::npos)
            << played.output;
        EXPECT_NE(played.output.find("; the replay plays back\n"), std::string::npos)
            << played.output;
        EXPECT_NE(played.output.find("brovik: the replay played back exactly: " +
                                     std::to_string(replay.frames.size()) + " frames, " +
                                     std::to_string(replay.digests.size()) + " digests equal"),
                  std::string::npos)
            << played.output;
    }
    // --headless keeps the playback out of the window where a display exists.
    const AppRun headlessPlayed = RunInWindow({"--headless", "--replay", headless.string()});
    EXPECT_EQ(headlessPlayed.exitCode, 0) << headlessPlayed.output;
    EXPECT_EQ(headlessPlayed.output.find(" window on "), std::string::npos)
        << headlessPlayed.output;
    EXPECT_NE(headlessPlayed.output.find("the replay played back exactly"), std::string::npos)
        << headlessPlayed.output;
}

// The playback's screen follows the replay's frames: the same input on a screen of another
// size lands elsewhere (the title screen's tap starts the run only in its lower half).
TEST_F(AppReplay, APlaybackHasEachFramesScreen) {
    const fs::path file = dir / "run.brvr";
    ASSERT_EQ(Record(0, file, "3").exitCode, 0);
    engine::Replay replay;
    std::string error;
    ASSERT_TRUE(engine::LoadReplay(file, replay, error)) << error;
    for (size_t i = 0; i < replay.frames.size() / 2; ++i) replay.frames[i].screen = {1080, 400};
    ASSERT_TRUE(engine::SaveReplay(file, replay, error)) << error;
    const AppRun played = RunApp({"--replay", file.string()}, dir);
    EXPECT_EQ(played.exitCode, 1) << played.output;
    EXPECT_NE(played.output.find("differs from the replay at frame "), std::string::npos)
        << played.output;
}

// A recorded run with one steering stretch well into it moved far to one side: the frame
// the edit starts at.
size_t EditOneSteer(const fs::path& file) {
    engine::Replay replay;
    std::string error;
    EXPECT_TRUE(engine::LoadReplay(file, replay, error)) << error;
    // A steering frame well into the run: the finger is down; it lands far to one side.
    size_t edited = 0;
    for (size_t i = replay.frames.size() / 2; i < replay.frames.size() && !edited; ++i)
        if (replay.frames[i].pointer.pressed) edited = i;
    EXPECT_GT(edited, 0u);
    for (size_t i = edited; i < edited + 30; ++i) replay.frames[i].pointer.position.x += 400;
    EXPECT_TRUE(engine::SaveReplay(file, replay, error)) << error;
    return edited;
}

void ExpectCaughtWithinTwoDigests(const AppRun& played, size_t edited) {
    EXPECT_EQ(played.exitCode, 1);
    const size_t at = played.output.find("differs from the replay at frame ");
    ASSERT_NE(at, std::string::npos) << played.output;
    const long frame = std::stol(played.output.substr(at + 33));
    EXPECT_GE(frame, static_cast<long>(edited + 1));
    EXPECT_LE(frame, static_cast<long>(edited + 1 + 60 + 60)) << "caught within two digests";
    EXPECT_NE(played.output.find("player x was "), std::string::npos) << played.output;
}

TEST_F(AppReplay, OneEditedInputEventIsCaughtAtTheNextDigestNamingFrameAndField) {
    const fs::path file = dir / "run.brvr";
    ASSERT_EQ(Record(0, file).exitCode, 0);
    const size_t edited = EditOneSteer(file);
    ASSERT_GT(edited, 0u);
    ExpectCaughtWithinTwoDigests(RunApp({"--replay", file.string()}, dir), edited);
}

TEST_F(AppReplay, OneEditedInputEventIsCaughtInAWindowToo) {
    SKIP_WITHOUT_XVFB();
    const fs::path file = dir / "run.brvr";
    ASSERT_EQ(Record(0, file).exitCode, 0);
    const size_t edited = EditOneSteer(file);
    ASSERT_GT(edited, 0u);
    const AppRun played = PlayInWindow(file);
    EXPECT_NE(played.output.find("; the replay plays back\n"), std::string::npos) << played.output;
    ExpectCaughtWithinTwoDigests(played, edited);
}

TEST_F(AppReplay, ADamagedReplayIsRefusedNamingTheFileAndWhatIsWrong) {
    const fs::path good = dir / "good.brvr";
    ASSERT_EQ(Record(0, good, "1").exitCode, 0);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string version3 = bytes;
    version3[8] = 3;
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {{"empty", "", "cut short in \"BRVRPLAY\" at its start"},
                 {"not a replay", "PNG image data, 512 x 512", "not a replay"},
                 {"another version", version3, "version 3, where this build reads versions 1 to 2"},
                 {"cut short", bytes.substr(0, bytes.size() / 2), "cut short"},
                 {"trailing bytes", bytes + "xyz", "3 bytes after the last digest"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "damaged.brvr";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const AppRun played = RunApp({"--replay", file.string()}, dir);
        EXPECT_EQ(played.exitCode, 1);
        EXPECT_NE(played.output.find(file.string() + ": " + c.said), std::string::npos)
            << played.output;
    }
}

// A version 1 file is a version 2 file without the screen's flags byte (after the screen
// size), the focus's round trips and the frames' screen sizes (frame flags it lacks).
std::string AsVersion1(const engine::Replay& replay) {
    const auto textBytes = [](const std::string& text) {
        size_t n = 1;
        for (size_t v = text.size(); v >= 0x80; v >>= 7) ++n;
        return n + text.size();
    };
    std::string bytes = engine::EncodeReplay(replay);
    bytes[8] = 1;
    bytes.erase(12 + textBytes(replay.build) + 8 + textBytes(replay.settings) + 8, 1);
    return bytes;
}

TEST_F(AppReplay, AVersion1ReplayIsStillPlayedBackAndItsUnknownFlagRefused) {
    const fs::path file = dir / "run.brvr";
    ASSERT_EQ(Record(0, file, "3").exitCode, 0);
    engine::Replay replay;
    std::string error;
    ASSERT_TRUE(engine::LoadReplay(file, replay, error)) << error;
    ASSERT_EQ(engine::EncodeReplay(replay)[8], 2) << "recorded as version 2";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << AsVersion1(replay);
    engine::Replay old;
    ASSERT_TRUE(engine::LoadReplay(file, old, error)) << error;
    EXPECT_EQ(old, replay);
    const AppRun played = RunApp({"--replay", file.string()}, dir);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("the replay played back exactly"), std::string::npos)
        << played.output;

    // A round trip of the focus, or a new screen size, in frame 5 is a version 2 flag.
    for (const bool newScreen : {false, true}) {
        engine::Replay flagged = replay;
        if (newScreen)
            flagged.frames[4].screen = {720, 1280};
        else
            flagged.frames[4].focusRoundTrips = 1;
        EXPECT_FALSE(engine::DecodeReplay(AsVersion1(flagged), "old.brvr", old, error));
        EXPECT_NE(error.find("old.brvr: frame 5 has unknown flags"), std::string::npos) << error;
    }
    replay.frames[4].focusRoundTrips = 1;
    replay.frames[9].screen = {720, 1280};
    replay.testAdOverlay = true;
    ASSERT_TRUE(engine::DecodeReplay(engine::EncodeReplay(replay), "new.brvr", old, error))
        << error;
    EXPECT_EQ(old, replay);
}

// A headless run into an interstitial, the ad's close button pressed all through the first
// second of frames the game's time stood still in (the ad showed all along); `from` is that
// second's first frame, `stillTime` the game time the digest after it has.
struct AdClosed {
    engine::Replay replay;
    int64_t from = 0;
    std::string stillTime;
};

AdClosed RecordAdClosed(const fs::path& dir) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // From stage 4 on, an interstitial shows when a stage is over.
    std::ofstream(data / "settings.json")
        << "{\"format\": 1, \"values\": {\"StageLevel\": 3, \"FBStageLevel\": 4}}";
    const fs::path file = dir / "ads.brvr";
    const AppRun recorded = RunApp({"--headless", "--stages", "3", "--seconds", "150", "--seed",
                                    "9", "--data-dir", data.string(), "--record", file.string()},
                                   dir);
    EXPECT_EQ(recorded.exitCode, 0) << recorded.output;
    AdClosed run;
    std::string error;
    EXPECT_TRUE(engine::LoadReplay(file, run.replay, error)) << error;
    EXPECT_FALSE(run.replay.testAdOverlay) << "a headless run has no overlay";
    const std::vector<engine::ReplayDigest>& digests = run.replay.digests;
    size_t still = 0;
    for (size_t i = 1; i < digests.size() && !still; ++i)
        if (digests[i].values[0] == digests[i - 1].values[0]) still = i;
    EXPECT_GT(still, 0u) << "no interstitial in the run";
    if (still == 0) return run;
    run.from = digests[still - 1].frame;
    run.stillTime = digests[still].values[0];
    // The close button: the card's top right corner (the card 860 x 1180 in the middle of the
    // 1080 x 1920 screen, the button 140 across, 30 in), pressed and let go all that second.
    for (int64_t f = run.from; f < run.from + 60; ++f) {
        run.replay.frames[f].pointer = {.pressed = f % 2 == 0,
                                        .position = {870, 960 + 590 - 30 - 70}};
    }
    return run;
}

// A window's or a page's run has the test network's ads drawn over the game, taking the
// pointer while one shows, and so must its playback. A press on an interstitial's close
// button, once the button is offered, ends the ad early, and the game's time goes on sooner
// than the replay's digests say; played back without the overlay, the press does nothing.
TEST_F(AppReplay, APlaybackHasTheTestAdOverlayWhenTheRunHadIt) {
    AdClosed run = RecordAdClosed(dir);
    ASSERT_GT(run.from, 0);
    const fs::path file = dir / "ads.brvr";
    std::string error;
    const auto play = [&](bool overlay) {
        run.replay.testAdOverlay = overlay;
        EXPECT_TRUE(engine::SaveReplay(file, run.replay, error)) << error;
        return RunApp({"--replay", file.string()}, dir);
    };
    const AppRun closed = play(true);
    EXPECT_EQ(closed.exitCode, 1) << closed.output;
    EXPECT_NE(
        closed.output.find("differs from the replay at frame " + std::to_string(run.from + 60) +
                           ": game time was " + run.stillTime + ", is "),
        std::string::npos)
        << closed.output;
    const AppRun ignored = play(false);
    EXPECT_EQ(ignored.output.find("game time was"), std::string::npos) << ignored.output;
}

// A window always draws the test ads over a game, but its playback only when the replay's run
// had them: the same press closes the ad in the window only then. The replay ends at the
// digest after the press (the window draws every frame, so fewer frames keep it short).
TEST_F(AppReplay, AWindowsPlaybackHasTheTestAdOverlayOnlyWhenTheRunHadIt) {
    SKIP_WITHOUT_XVFB();
    AdClosed run = RecordAdClosed(dir);
    ASSERT_GT(run.from, 0);
    const int64_t last = run.from + 60;
    run.replay.frames.resize(static_cast<size_t>(last));
    std::erase_if(run.replay.digests,
                  [&](const engine::ReplayDigest& digest) { return digest.frame > last; });
    const fs::path file = dir / "ads.brvr";
    std::string error;
    const auto play = [&](bool overlay) {
        run.replay.testAdOverlay = overlay;
        EXPECT_TRUE(engine::SaveReplay(file, run.replay, error)) << error;
        return PlayInWindow(file);
    };
    const AppRun closed = play(true);
    EXPECT_EQ(closed.exitCode, 1) << closed.output;
    EXPECT_NE(closed.output.find("differs from the replay at frame " + std::to_string(last) +
                                 ": game time was " + run.stillTime + ", is "),
              std::string::npos)
        << closed.output;
    const AppRun ignored = play(false);
    EXPECT_EQ(ignored.exitCode, 0) << ignored.output;
    EXPECT_NE(
        ignored.output.find("the replay played back exactly: " + std::to_string(last) + " frames"),
        std::string::npos)
        << ignored.output;
}

// A page hidden and shown again between two frames, or a window iconified and restored: the
// game hears both changes (a button on the title screen picks a new random video on the
// return), so the replay keeps them although no frame ran unfocused. And a screen that
// changes size (a window resized, a page's canvas sized anew), which the interface's hit
// tests and the title screen's lower half follow: the replay keeps each frame's.
TEST(ReplayRecorder, KeepsTheFocusChangesBetweenFramesAndEachFramesScreen) {
    engine::Engine e;
    engine::Input& input = e.GetService<engine::Input>();
    engine::ReplayRecorder recorder(e, {}, [] { return std::vector<std::string>{}; });
    const struct {
        std::vector<bool> changes;  // the focus set to each in turn before the frame
        bool focused;
        int roundTrips;
        engine::Vec2 screen;
    } frames[] = {
        {{}, true, 0, {780, 1688}},
        {{false, true}, true, 1, {780, 1688}},
        {{false}, false, 0, {720, 1280}},
        {{true, false}, false, 1, {720, 1280}},
        {{true, false, true, false, true}, true, 2, {780, 1688}},
        {{false, true, false, true}, true, 2, {780, 1688}},
    };
    for (const auto& frame : frames) {
        for (const bool focused : frame.changes) input.SetFocus(focused);
        input.SetScreenSize(frame.screen.x, frame.screen.y);
        recorder.AfterFrame(1.0f / 60, 0, {}, input.HasFocus());
    }
    const engine::Replay& replay = recorder.Recorded();
    EXPECT_EQ(replay.screen, engine::Vec2(780, 1688)) << "the first frame's";
    ASSERT_EQ(replay.frames.size(), std::size(frames));
    for (size_t i = 0; i < std::size(frames); ++i) {
        EXPECT_EQ(replay.frames[i].focused, frames[i].focused) << "frame " << i + 1;
        EXPECT_EQ(replay.frames[i].focusRoundTrips, frames[i].roundTrips) << "frame " << i + 1;
        EXPECT_EQ(replay.frames[i].screen, frames[i].screen) << "frame " << i + 1;
    }
    engine::Replay decoded;
    std::string error;
    ASSERT_TRUE(engine::DecodeReplay(engine::EncodeReplay(replay), "bytes", decoded, error))
        << error;
    EXPECT_EQ(decoded.frames, replay.frames);
}

TEST_F(AppReplay, EveryHeadlessRunKeepsTheLastThreeReplays) {
    const fs::path data = dir / "data";
    std::vector<std::string> recorded;
    for (int run = 0; run < 4; ++run) {
        const fs::path file = dir / ("run-" + std::to_string(run) + ".brvr");
        const AppRun r = RunApp({"--headless", "--seconds", "0.5", "--seed", std::to_string(run),
                                 "--data-dir", data.string(), "--record", file.string()},
                                dir);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(file, std::ios::binary);
        recorded.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int kept = 1; kept <= 3; ++kept) {
        std::ifstream in(data / "replays" / ("replay-" + std::to_string(kept) + ".brvr"),
                         std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(bytes, recorded[4 - kept])
            << "replay-" << kept << " is the run " << kept << " back";
    }
    EXPECT_FALSE(fs::exists(data / "replays" / "replay-4.brvr"));
}

}  // namespace
}  // namespace app::test
