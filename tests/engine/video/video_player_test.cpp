/*
 * Steps an engine by fixed frames of a sixtieth of a second and checks what its video player
 * reports. Players with no clip file behind them show the playing state, the finished signal and
 * the effect of stopping, hiding and copying. Players of real clip files show which frame is on
 * screen, how often it is decoded and what is fed after a stop or a failed read. A step moves the
 * player on, and the queries between steps read its state.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/clip_lengths.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resources.hpp"
#include "engine/video/video_clip.hpp"
#include "engine/video/video_library.hpp"
#include "engine/video/video_player.hpp"
#include "engine/video/video_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// An "intro" of half a second: 30 frames.
class VideoPlayerTest : public ::testing::Test {
  protected:
    VideoPlayerTest() {
        e.GetService<VideoClips>().SetLength("intro", 0.5);
        player = e.CreateObject("Screen")->AddComponent<VideoPlayer>();
        player->clip = "intro";
        player->finished.Add([this] { ++finishedCount; });
    }

    Engine e;
    VideoPlayer* player = nullptr;
    int finishedCount = 0;
};

TEST_F(VideoPlayerTest, RaisesFinishedOnceWhenTheClipEndsEvenWhilePaused) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(::testing::Message() << "time scale " << scale);
        // Scale 0 is a paused game; the clip must still advance by the full frame time.
        Time::SetScale(scale);
        finishedCount = 0;
        player->Play();
        // 29 frames are 0.483 s of the 0.5 s clip; the step after them reaches the end.
        e.RunFrames(29, kFrame);
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(finishedCount, 0);
        e.Step(kFrame);
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(finishedCount, 1);
        e.RunFrames(60, kFrame);
        EXPECT_EQ(finishedCount, 1);
    }
}

TEST_F(VideoPlayerTest, LoopingOrUnknownLengthNeverFinishes) {
    struct Case {
        const char* clip;
        bool loop;
    };
    for (const Case& c : {Case{"intro", true}, Case{"https://cdn.example/ad.mp4", false}}) {
        SCOPED_TRACE(c.clip);
        player->clip = c.clip;
        player->loop = c.loop;
        player->Play();
        // 600 frames are 10 s, twenty lengths of the looping clip. The second case has no
        // registered length, so there is no end to reach.
        e.RunFrames(600, kFrame);
        EXPECT_TRUE(player->IsPlaying());
    }
    EXPECT_EQ(finishedCount, 0);
}

TEST_F(VideoPlayerTest, StoppingOrDeactivatingEndsWithoutFinishedAndUnprepares) {
    player->Prepare();
    EXPECT_TRUE(player->IsPrepared());
    player->Stop();
    EXPECT_FALSE(player->IsPrepared());

    player->Play();
    EXPECT_TRUE(player->IsPrepared()) << "Play prepares";
    e.RunFrames(10, kFrame);
    player->Object().SetActive(false);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->IsPrepared());
    // Showing the object again must not resume or restart the clip: 60 frames would be enough to
    // finish it and raise the count.
    player->Object().SetActive(true);
    e.RunFrames(60, kFrame);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(finishedCount, 0);
    EXPECT_EQ(player->PlayCount(), 1);
}

TEST(VideoTemplateCopy, KeepsRegisteredFieldValues) {
    RegisterVideoTypes();
    Engine e;
    e.GetService<VideoClips>().SetLength("intro", 0.5);
    SceneObject* original = e.CreateObject("Screen");
    // The object is hidden before the player is added, so playOnEnable does not start the
    // original; it is to act when the copy is shown.
    original->SetActive(false);
    auto* player = original->AddComponent<VideoPlayer>();
    player->clip = "intro";
    player->loop = true;
    player->playOnEnable = true;

    SceneObject* copy = e.Instantiate(*original);
    copy->SetActive(true);
    // 60 frames are two lengths of the clip, so a copy that lost the loop flag would have ended by
    // now.
    e.RunFrames(60, kFrame);

    auto* copied = copy->GetComponent<VideoPlayer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->clip, "intro");
    EXPECT_TRUE(copied->loop);
    EXPECT_TRUE(copied->IsPlaying()) << "played on enable and loops past the clip's end";
}

std::filesystem::path SourceContent() {
    const char* dir = std::getenv("BROVIK_SOURCE_DIR");
    return std::filesystem::path(dir ? dir : "") / "content";
}

// Players of real clips: the shipped ones (content/videos) and clips made here from their
// frames at other rates, under a second resource root.
class VideoPlaybackTest : public ::testing::Test {
  protected:
    VideoPlaybackTest() {
        Log::SetStderrEnabled(false);
        e.GetService<Resources>().AddRoot(SourceContent());
        e.GetService<Resources>().AddRoot(temp.Path());
        player = e.CreateObject("Screen")->AddComponent<VideoPlayer>();
        std::string error;
        EXPECT_TRUE(
            LoadVideoClip(SourceContent() / "videos/CrossPromo/Meadow.vclip", shipped, error))
            << error;
    }
    ~VideoPlaybackTest() override { Log::SetStderrEnabled(true); }

    // The clip "test/<name>": the first `count` frames of the shipped clip at `fps`.
    std::string MakeClip(const std::string& name, int fps, int count) {
        // The count must not be above the shipped clip's 35 frames. The pictures are stored again
        // unchanged; just the rate and the number of frames differ.
        std::vector<std::string> jpegs;
        for (int i = 0; i < count; ++i) jpegs.emplace_back(shipped.Jpeg(i));
        temp.Write("videos/test/" + name + ".vclip",
                   EncodeVideoClip(shipped.width, shipped.height, fps, jpegs));
        return "test/" + name;
    }

    // Declared before the engine, so it is constructed earlier and destroyed later, and messages
    // logged while the engine starts or ends fall within its life.
    LogCapture log;
    Engine e;
    testing::TempDir temp;
    VideoClip shipped;
    VideoPlayer* player = nullptr;
};

// At the engine's fixed frame time the frame on screen after n frames is floor(n * fps / 60),
// wrapping for a looping clip; one that does not loop shows its last frame until it ends.
TEST_F(VideoPlaybackTest, TheFrameOnScreenFollowsTheClipsRateExactly) {
    struct Case {
        int fps;
        int count;
        bool loop;
    };
    for (const Case& c : {Case{10, 35, true}, Case{25, 9, true}, Case{7, 5, false},
                          Case{60, 4, true}, Case{24, 6, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.fps << " fps, " << c.count << " frames" << (c.loop ? ", looping" : ""));
        player->clip = MakeClip("F" + std::to_string(c.fps), c.fps, c.count);
        player->loop = c.loop;
        player->Play();
        for (int n = 0; n <= 300; ++n) {
            // Whole-number arithmetic gives the exact answer: at 25 fps and n = 12 it is 300 / 60
            // = 5, where a sum of float frame times could fall just short and still show 4.
            const int shown = n * c.fps / 60;
            // -1 stands for no frame. At 7 fps with 5 frames, n = 42 gives 294 / 60 = 4, the last
            // frame, and n = 43 gives 301 / 60 = 5, past the end.
            const int expected = c.loop ? shown % c.count : (shown < c.count ? shown : -1);
            ASSERT_EQ(player->FrameIndex(), expected) << "after " << n << " frames";
            e.Step(kFrame);
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(VideoPlaybackTest, ThePictureIsTheFrameOnScreenDecodedOncePerFrame) {
    player->clip = "CrossPromo/Meadow";
    player->loop = true;
    player->Play();
    ASSERT_NE(player->Frames(), nullptr);
    uint64_t lastSerial = 0;
    int changes = 0;
    for (int n = 0; n < 60 * 5; ++n) {
        const FeedPicture picture = player->CurrentPicture();
        ASSERT_NE(picture.image, nullptr);
        EXPECT_EQ(player->CurrentPicture().serial, picture.serial) << "asked twice, decoded once";
        // A new serial means a newly decoded picture, also at the wrap from frame 34 to 0. Because
        // lastSerial starts at 0, the first picture counts as a change, which makes 50 for n * 10
        // / 60 running from 0 to 49.
        if (picture.serial != lastSerial) {
            ++changes;
            AtlasImage expected;
            std::string error;
            ASSERT_TRUE(DecodeVideoFrame(shipped, player->FrameIndex(), expected, error));
            EXPECT_EQ(picture.image->pixels, expected.pixels) << "frame " << player->FrameIndex();
            lastSerial = picture.serial;
        }
        e.Step(kFrame);
    }
    EXPECT_EQ(changes, 50) << "five seconds at 10 frames a second";
}

TEST_F(VideoPlaybackTest, AStoppedOrHiddenPlayerFeedsNoPictureAndHoldsNoFrames) {
    player->clip = "CrossPromo/Meadow";
    player->loop = true;
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    for (const Step& step : {Step{"stopped", [&] { player->Stop(); }},
                             Step{"disabled", [&] { player->SetEnabled(false); }},
                             Step{"hidden", [&] { player->Object().SetActive(false); }}}) {
        SCOPED_TRACE(step.what);
        // Undoes what the case before did. Play has to come after, on a player that is enabled and
        // shown.
        player->SetEnabled(true);
        player->Object().SetActive(true);
        player->Play();
        e.RunFrames(25, kFrame);
        EXPECT_EQ(player->FrameIndex(), 4);
        EXPECT_NE(player->CurrentPicture().image, nullptr);
        step.act();
        e.RunFrames(25, kFrame);
        EXPECT_EQ(player->FrameIndex(), -1);
        EXPECT_EQ(player->CurrentPicture().image, nullptr);
        EXPECT_EQ(player->Frames(), nullptr);
    }
}

// A clip the content lacks plays blind for its known length; a broken one is an error naming
// its file, said once however often it is played.
TEST_F(VideoPlaybackTest, AMissingOrBrokenClipPlaysWithoutPictures) {
    // Five bytes: the right signature, but shorter than the 24-byte header, so the reader refuses
    // it.
    temp.Write("videos/test/Broken.vclip", "BVCL\x01");
    e.GetService<VideoClips>().SetLength("test/Missing", 1);
    for (const char* name : {"test/Missing", "test/Broken"}) {
        SCOPED_TRACE(name);
        player->clip = name;
        for (int i = 0; i < 3; ++i) {
            player->Play();
            EXPECT_TRUE(player->IsPlaying());
            e.RunFrames(6, kFrame);
            EXPECT_EQ(player->FrameIndex(), -1);
            EXPECT_EQ(player->CurrentPicture().image, nullptr);
        }
    }
    // Six plays give one error: none for the missing clip, one for the broken one. This is an
    // ASSERT because the next check reads element 0.
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_THAT(
        log.Texts(LogLevel::Error)[0],
        ::testing::AllOf(::testing::HasSubstr("video clip \"test/Broken\": '"),
                         ::testing::HasSubstr("videos/test/Broken.vclip': the file is 5 bytes")));
}

}  // namespace
}  // namespace engine
