/*
 * Checks when a video player raises its finished event and which ways of ending stay silent. The
 * fixture registers "intro" as 0.5 s long and counts the event in finishedCount, so tests step to
 * frame 29, then one further, and compare the count with IsPlaying. Being prepared is a state of
 * its own: Prepare or Play enters it, and Stop or deactivation leaves it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_types.hpp"
#include "engine/audio/clip_lengths.hpp"
#include "engine/audio/video_player.hpp"
#include "engine/core/engine.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// An "intro" of half a second: 30 frames.
class VideoPlayerTest : public testing::Test {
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
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        Time::SetScale(scale);
        // The listener stays attached for the whole test, so the count from the previous scale has
        // to be cleared.
        finishedCount = 0;
        player->Play();
        e.RunFrames(29, kFrame);
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(finishedCount, 0);
        e.Step(kFrame);
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(finishedCount, 1);
        // One more second after the end shows that the event is not raised again in later frames.
        e.RunFrames(60, kFrame);
        EXPECT_EQ(finishedCount, 1);
    }
}

TEST_F(VideoPlayerTest, LoopingOrUnknownLengthNeverFinishes) {
    struct Case {
        const char* clip;
        bool loop;
    };
    // The second clip has no registered length, so its end is never known. Its Play comes while
    // the first clip is still looping, with no Stop in between.
    for (const Case& c : {Case{"intro", true}, Case{"https://cdn.example/ad.mp4", false}}) {
        SCOPED_TRACE(c.clip);
        player->clip = c.clip;
        player->loop = c.loop;
        player->Play();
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
    player->Object().SetActive(true);
    // 10 frames before the switch and 60 after it exceed the clip's 30, so a player that resumed
    // on activation would have raised finished by now. The play count of 1 rules out a new start
    // as well.
    e.RunFrames(60, kFrame);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(finishedCount, 0);
    EXPECT_EQ(player->PlayCount(), 1);
}

TEST(VideoTemplateCopy, KeepsRegisteredFieldValues) {
    RegisterAudioTypes();
    Engine e;
    e.GetService<VideoClips>().SetLength("intro", 0.5);
    SceneObject* original = e.CreateObject("Screen");
    original->SetActive(false);
    auto* player = original->AddComponent<VideoPlayer>();
    player->clip = "intro";
    player->loop = true;
    player->playOnEnable = true;

    SceneObject* copy = e.Instantiate(*original);
    copy->SetActive(true);
    // 60 frames are twice the clip's length; without the copied loop flag the copy would have
    // stopped at frame 30.
    e.RunFrames(60, kFrame);

    auto* copied = copy->GetComponent<VideoPlayer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->clip, "intro");
    EXPECT_TRUE(copied->loop);
    EXPECT_TRUE(copied->IsPlaying()) << "played on enable and loops past the clip's end";
}

}  // namespace
}  // namespace engine
