/*
 * Measures in whole frames how long an audio source counts as playing, and checks what stops it
 * and when Play is refused. A clip is just a name whose length is given to the engine's AudioClips
 * service; the fixture gives "jump" 0.5 s, hence the recurring 29 frames plus one last step.
 * IsPlaying tells the current state and PlayCount how many plays were accepted. Tests of refusals
 * read the warnings through a LogCapture created before the call that should warn.
 */
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/audio/clip_lengths.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// A "jump" sound of half a second: 30 frames.
class AudioSourceTest : public testing::Test {
  protected:
    AudioSourceTest() {
        e.GetService<AudioClips>().SetLength("jump", 0.5);
        source = e.CreateObject("Player")->AddComponent<AudioSource>();
        source->clip = "jump";
    }

    Engine e;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlayWhilePlayingRestartsFromTheStart) {
    source->Play();
    e.RunFrames(20, kFrame);
    // The second play starts at frame 20. After 29 more frames the first would be at 49 of its 30,
    // while the second still has one frame to go.
    source->Play();
    e.RunFrames(29, kFrame);
    EXPECT_TRUE(source->IsPlaying()) << "the first play would have ended by now";
    e.Step(kFrame);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->PlayCount(), 2);
}

TEST_F(AudioSourceTest, EndsAfterTheClipLengthOfUnscaledTimeAtAnyTimeScale) {
    // Were the length counted in scaled time, scale 3 would end the clip after 10 frames and scale
    // 0 would never end it. All three scales must take 30.
    for (float scale : {1.0f, 0.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        Time::SetScale(scale);
        source->Play();
        e.RunFrames(29, kFrame);
        EXPECT_TRUE(source->IsPlaying());
        e.Step(kFrame);
        EXPECT_FALSE(source->IsPlaying());
    }
}

TEST_F(AudioSourceTest, LoopingOrUnknownLengthPlaysUntilStopped) {
    struct Case {
        const char* clip;
        bool loop;
    };
    // No length is registered for "music", so nothing can end it. 600 frames are 10 s, or 20 times
    // the length of "jump".
    for (const Case& c : {Case{"jump", true}, Case{"music", false}}) {
        SCOPED_TRACE(c.clip);
        source->clip = c.clip;
        source->loop = c.loop;
        source->Play();
        e.RunFrames(600, kFrame);
        EXPECT_TRUE(source->IsPlaying());
        source->Stop();
        EXPECT_FALSE(source->IsPlaying());
    }
}

TEST_F(AudioSourceTest, SwitchingTheSourceOffStopsItAndOnDoesNotResume) {
    const std::vector<std::pair<const char*, std::function<void(bool)>>> switches = {
        {"object", [&](bool on) { source->Object().SetActive(on); }},
        {"parent", [&](bool on) { source->Object().Parent()->SetActive(on); }},
        {"component", [&](bool on) { source->SetEnabled(on); }},
    };
    // The parent has to exist before the loop, since the parent switch dereferences Parent().
    source->Object().SetParent(e.CreateObject("Level"));
    // Looping rules out the clip's own end as the reason why the source is no longer playing.
    source->loop = true;
    for (const auto& [name, turn] : switches) {
        SCOPED_TRACE(name);
        source->Play();
        turn(false);
        // No frame runs between the switch and this check, so the stop must happen within the call
        // itself.
        EXPECT_FALSE(source->IsPlaying());
        turn(true);
        EXPECT_FALSE(source->IsPlaying());
    }
}

TEST_F(AudioSourceTest, PlayOnEnablePlaysAtEveryActivation) {
    // The source is already active when the flag is set, so nothing has played yet and the count
    // matches the activation number from 1 on.
    source->playOnEnable = true;
    for (int activation = 1; activation <= 2; ++activation) {
        source->Object().SetActive(false);
        source->Object().SetActive(true);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_EQ(source->PlayCount(), activation);
    }
}

TEST_F(AudioSourceTest, RefusesToPlayWhenSwitchedOffOrWithoutAClip) {
    struct Case {
        std::function<void()> setUp;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {[&] { source->Object().SetActive(false); },
         "AudioSource on /Player: cannot play \"jump\" while the source is inactive or disabled"},
        {[&] { source->SetEnabled(false); },
         "AudioSource on /Player: cannot play \"jump\" while the source is inactive or disabled"},
        {[&] { source->clip.clear(); }, "AudioSource on /Player: Play with no clip set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Undoes what the previous case switched off or cleared, so each case has a single reason
        // to refuse.
        source->Object().SetActive(true);
        source->SetEnabled(true);
        source->clip = "jump";
        c.setUp();
        LogCapture log;
        source->Play();
        EXPECT_FALSE(source->IsPlaying());
        // The source is shared by all cases, so 0 here also means that no earlier refusal was
        // counted.
        EXPECT_EQ(source->PlayCount(), 0);
        EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{c.warning});
    }
}

TEST(AudioClipLengths, RefusesLengthsThatAreNotLengthsAndKeepsTheOldOne) {
    Engine e;
    AudioClips& clips = e.GetService<AudioClips>();
    clips.SetLength("jump", 0.5);
    LogCapture log;
    clips.SetLength("jump", -1);
    // NaN compares false with everything, so a plain check for a negative length would let it
    // through.
    clips.SetLength("jump", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(clips.Length("jump"), 0.5);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{
                  "audio clip \"jump\": length -1 seconds is not a length; ignored",
                  "audio clip \"jump\": length nan seconds is not a length; ignored"}));
    clips.Forget("jump");
    EXPECT_EQ(clips.Length("jump"), std::nullopt);
}

TEST(AudioTemplateCopy, KeepsRegisteredFieldValues) {
    RegisterAudioTypes();
    Engine e;
    SceneObject* original = e.CreateObject("Coin");
    original->SetActive(false);
    auto* source = original->AddComponent<AudioSource>();
    source->clip = "ding";
    source->volume = 0.25f;
    source->loop = true;
    source->mute = true;
    source->playOnEnable = true;

    SceneObject* copy = e.Instantiate(*original);
    // The copy is inactive like its template. Activating it is what sets off playOnEnable, after
    // the fields have been copied.
    copy->SetActive(true);

    auto* copied = copy->GetComponent<AudioSource>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->clip, "ding");
    EXPECT_EQ(copied->volume, 0.25f);
    EXPECT_TRUE(copied->loop);
    EXPECT_TRUE(copied->mute);
    EXPECT_TRUE(copied->IsPlaying()) << "playOnEnable was copied";
}

}  // namespace
}  // namespace engine
