// The OpenAL output heard through a loopback device: the mix of each engine frame is rendered
// into memory (735 samples a frame: 44.1 kHz at 60 frames a second), so what a speaker would
// play is checked sample by sample, with the content's built sounds.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/openal_output.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace {

// Drives AudioSources in a real Engine and judges the output by the samples it renders, held
// against the clip's own decoded samples or an earlier recording of the same clip. The fixture
// fills the engine's sound bank and installs an OpenAlOutput as its playback listener; a test then
// sets up sources, calls Play, Stop or SendFocus and collects the result with Run. Such a call
// shows only in frames run after it. Engine, bank and voices last for a whole test, so sources
// from one step are still there in the next. The last test builds its own engine without a device.
constexpr int kRate = 44100;
constexpr float kFrame = 1.0f / 60;
constexpr std::size_t kSamplesPerFrame = 735;
// Quieter than any sample of a sound (the softest are the first and last of its fades).
constexpr float kSilence = 1e-5f;

std::filesystem::path ContentDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    // getenv gives null for an unset variable, and a path must not be built from a null pointer.
    return dir ? dir : "";
}

float Peak(std::span<const float> samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// From the first sample that is heard to the last, in samples; 0 when all is silent.
std::size_t HeardSpan(std::span<const float> samples) {
    auto heard = [](float s) { return std::fabs(s) > kSilence; };
    auto first = std::find_if(samples.begin(), samples.end(), heard);
    if (first == samples.end()) return 0;
    // A heard sample exists by now, so the backward search finds one too. base() of a reverse
    // iterator points one past its element, so the difference counts both ends: samples heard at 3
    // and 7 give 8 - 3 = 5.
    auto last = std::find_if(samples.rbegin(), samples.rend(), heard);
    return static_cast<std::size_t>(last.base() - first);
}

class OpenAlOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null output.
        ASSERT_GT(bank.LoadManifest(SoundBank::ManifestIn(ContentDir())), 0)
            << "the built sounds are missing from " << ContentDir();
        std::string why;
        OpenAlDevice device = OpenAlDevice::OpenLoopback(kRate, why);
        ASSERT_TRUE(device.IsOpen()) << why;
        // The engine takes ownership of the output and returns it as the listener interface; the
        // cast recovers the concrete type, needed for Device and VoiceCount.
        output = &static_cast<OpenAlOutput&>(e.SetService<AudioPlaybackListener>(
            std::make_unique<OpenAlOutput>(bank, std::move(device))));
    }

    AudioSource* Source(const std::string& clip) {
        AudioSource* s = e.CreateObject("Sound " + clip)->AddComponent<AudioSource>();
        s->clip = clip;
        return s;
    }

    // Runs `frames` engine frames, each followed by the mix it produced.
    std::vector<float> Run(int frames) {
        std::vector<float> out(kSamplesPerFrame * static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            // Step comes first so that this frame's changes reach the output before its samples
            // are pulled. Frame f fills the 735 samples from 735 * f on.
            e.Step(kFrame);
            output->Device().RenderMono(std::span(out).subspan(
                kSamplesPerFrame * static_cast<std::size_t>(f), kSamplesPerFrame));
        }
        return out;
    }

    // Frames enough to cover `seconds`, and a few more.
    static int FramesFor(double seconds) {
        // 0.1 s is 6 frames, so the result is 11; the spare 5 let a test see the source end and
        // its voice go.
        return static_cast<int>(std::ceil(seconds / kFrame)) + 5;
    }

    // Find returns null for an unknown clip and is not checked here, so the clip must be in the
    // loaded manifest.
    double Seconds(const std::string& clip) const { return bank.Find(clip)->Seconds(); }

    // The clip's own samples (16-bit mono), as floats.
    std::vector<float> ClipSamples(const std::string& clip) const {
        const PcmSound& sound = *bank.Find(clip);
        std::vector<float> out;
        for (std::size_t i = 0; i + 1 < sound.bytes.size(); i += 2) {
            // Low byte first; the cast to 16 bits brings the sign back. Bytes 0x00 0x80 make
            // 0x8000, which is -32768 and becomes -1.0.
            const auto s = static_cast<std::int16_t>(sound.bytes[i] | sound.bytes[i + 1] << 8);
            out.push_back(static_cast<float>(s) / 32768);
        }
        return out;
    }

    // bank refers to a service inside e, so e has to be declared, and with it constructed, first.
    Engine e;
    SoundBank& bank = e.GetService<SoundBank>();
    OpenAlOutput* output = nullptr;
    LogCapture log;
};

TEST_F(OpenAlOutputTest, APlayedSourceIsHeardForItsClipsLengthAndThenLetGo) {
    AudioSource* pickup = Source("Sfx/GetItem");
    pickup->Play();
    const std::vector<float> mix = Run(FramesFor(Seconds("Sfx/GetItem")));
    const std::vector<float> clip = ClipSamples("Sfx/GetItem");
    const int clipRate = bank.Find("Sfx/GetItem")->sampleRate;
    // Both spans are turned into seconds because the clip may have another rate than the mix. The
    // tolerance of 0.001 s is about 44 samples at 44.1 kHz.
    EXPECT_NEAR(static_cast<double>(HeardSpan(mix)) / kRate,
                static_cast<double>(HeardSpan(clip)) / clipRate, 0.001);
    EXPECT_NEAR(Peak(mix), Peak(clip), 0.05f * Peak(clip)) << "at volume 1 as loud as the file";
    EXPECT_FALSE(pickup->IsPlaying());
    EXPECT_EQ(output->VoiceCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(OpenAlOutputTest, SourcesThatDoNotPlayAreSilent) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*act)(AudioSource&);
    };
    const Case cases[] = {
        {"muted",
         [](AudioSource& s) {
             s.mute = true;
             s.Play();
         }},
        {"volume 0",
         [](AudioSource& s) {
             s.volume = 0;
             s.Play();
         }},
        {"stopped in the frame it was played",
         [](AudioSource& s) {
             s.Play();
             s.Stop();
         }},
        {"deactivated",
         [](AudioSource& s) {
             s.Play();
             s.Object().SetActive(false);
         }},
        {"disabled",
         [](AudioSource& s) {
             s.Play();
             s.SetEnabled(false);
         }},
        {"destroyed",
         [](AudioSource& s) {
             s.Play();
             Destroy(&s.Object());
         }},
        {"never played", [](AudioSource&) {}},
    };
    // The cases share one engine and nothing stops the earlier sources. The voices counted at the
    // end therefore include the muted source, played 70 frames (about 1.17 s) before, so the clip
    // has to be longer than that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = Source("Sfx/ClearCheer");
        c.act(*s);
        EXPECT_EQ(Peak(Run(10)), 0.0f);
    }
    EXPECT_EQ(output->VoiceCount(), 2u) << "the muted source and the one at volume 0 play, unheard";
}

TEST_F(OpenAlOutputTest, StoppingOrMutingAPlayingSourceSilencesItFromTheNextFrame) {
    // Each round uses a new source. The muted one is unmuted to show that its sound was still
    // running, then stopped, so that no voice is left for the final count.
    for (const bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "muted" : "stopped");
        AudioSource* cheer = Source("Sfx/ClearCheer");
        cheer->Play();
        EXPECT_GT(Peak(Run(30)), 0.1f);
        if (mute) {
            cheer->mute = true;
        } else {
            cheer->Stop();
        }
        // OpenAL may ease the change in over the first samples of the next mix.
        Run(1);
        EXPECT_EQ(Peak(Run(10)), 0.0f);
        if (mute) {
            cheer->mute = false;
            Run(1);
            EXPECT_GT(Peak(Run(5)), 0.1f) << "unmuted, it goes on";
            cheer->Stop();
            Run(1);
        }
    }
    EXPECT_EQ(output->VoiceCount(), 0u);
}

TEST_F(OpenAlOutputTest, VolumeScalesTheSound) {
    AudioSource* full = Source("Sfx/ClearCheer");
    full->Play();
    const float fullPeak = Peak(Run(60));
    full->Stop();
    // One frame lets the stop take effect, so that the first source does not leak into the second
    // recording. Both peaks then cover the same first 60 frames of the clip.
    Run(1);
    AudioSource* half = Source("Sfx/ClearCheer");
    half->volume = 0.5f;
    half->Play();
    EXPECT_NEAR(Peak(Run(60)) / fullPeak, 0.5f, 0.01f);
}

TEST_F(OpenAlOutputTest, ALoopingSourceGoesOnUntilStopped) {
    AudioSource* s = Source("Sfx/GetItem");
    s->loop = true;
    s->Play();
    const int frames = FramesFor(3 * Seconds("Sfx/GetItem"));
    const std::vector<float> mix = Run(frames);
    // The recording is at least three clip lengths and 5 frames long, so its last 3 frames lie
    // beyond the third pass and would be silent without the loop.
    EXPECT_GT(Peak(std::span(mix).last(kSamplesPerFrame * 3)), 0.05f);
    s->Stop();
    Run(1);
    EXPECT_EQ(Peak(Run(5)), 0.0f);
}

TEST_F(OpenAlOutputTest, PlayingAgainRestartsFromTheStart) {
    AudioSource* s = Source("Sfx/ClearCheer");
    s->Play();
    const std::vector<float> first = Run(20);
    // Moves the sound on to frame 27, still playing, so that the second Play has to rewind it
    // rather than start an idle source.
    Run(7);
    s->Play();
    const std::vector<float> again = Run(20);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_NEAR(first[i], again[i], 1e-6f) << i;
}

// Focus lost: silence, with the sound held where it was; focus back: it goes on from there,
// sample for sample as if nothing had happened.
TEST_F(OpenAlOutputTest, FocusLostIsSilentAndFocusGainedResumesWhereItStopped) {
    AudioSource* s = Source("Sfx/ClearCheer");
    s->Play();
    // The undisturbed recording to compare with: its 40 frames match the 10 before the focus is
    // lost plus the 30 after it is back.
    const std::vector<float> straight = Run(40);
    s->Stop();
    Run(1);

    s->Play();
    const std::vector<float> before = Run(10);
    e.SendFocus(false);
    EXPECT_EQ(Peak(Run(15)), 0.0f);
    e.SendFocus(true);
    const std::vector<float> after = Run(30);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(before[i], straight[i], 1e-6f) << i;
    for (std::size_t i = 0; i < after.size(); ++i) {
        // before holds 10 * 735 = 7350 samples, so after[0] must equal straight[7350]; the 15
        // silent frames use up none of the sound.
        ASSERT_NEAR(after[i], straight[before.size() + i], 1e-6f) << i;
    }
}

TEST_F(OpenAlOutputTest, ASourcePlayedOutOfFocusStartsWhenFocusComesBack) {
    e.SendFocus(false);
    AudioSource* s = Source("Sfx/ClearCheer");
    s->Play();
    EXPECT_EQ(Peak(Run(10)), 0.0f);
    e.SendFocus(true);
    EXPECT_GT(Peak(Run(10)), 0.1f);
}

TEST_F(OpenAlOutputTest, ASourceThatEndedWhileOutOfFocusIsNotHeardAfterwards) {
    AudioSource* s = Source("Sfx/GetItem");
    s->Play();
    Run(1);
    e.SendFocus(false);
    // The source's own playing time runs on without focus, so it ends here. Regaining focus must
    // then not resume the held voice but find it released.
    Run(FramesFor(Seconds("Sfx/GetItem")));
    e.SendFocus(true);
    EXPECT_EQ(Peak(Run(5)), 0.0f);
    EXPECT_EQ(output->VoiceCount(), 0u);
}

TEST_F(OpenAlOutputTest, AClipThatIsNotLoadedIsAWarningOnceAndSilent) {
    AudioSource* a = Source("Sfx/Nope");
    AudioSource* b = Source("Sfx/Nope");
    // Two sources played twice make four attempts, yet the exact comparison below allows a single
    // warning for the clip name.
    for (int i = 0; i < 2; ++i) {
        a->Play();
        b->Play();
        EXPECT_EQ(Peak(Run(3)), 0.0f);
    }
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"audio: clip \"Sfx/Nope\" is not among the loaded sounds; "
                                       "its sources are not heard"});
    EXPECT_EQ(output->VoiceCount(), 0u);
}

TEST_F(OpenAlOutputTest, ManySoundsAtOnceAreMixedTogether) {
    std::vector<AudioSource*> pool;
    for (int i = 0; i < 10; ++i) pool.push_back(Source("Sfx/GoldDrop"));
    for (AudioSource* s : pool) s->Play();
    // Voices are counted after one frame, since Play alone has not yet passed through a Step.
    Run(1);
    EXPECT_EQ(output->VoiceCount(), 10u);
    Run(FramesFor(Seconds("Sfx/GoldDrop")));
    EXPECT_EQ(output->VoiceCount(), 0u);
}

TEST(OpenAlOutputWithoutDevice, WarnsOnceAndThenDoesNothing) {
    Engine e;
    // Capturing starts before the output is made, so a warning given during its construction would
    // be caught too.
    LogCapture log;
    auto& out = static_cast<OpenAlOutput&>(
        e.SetService<AudioPlaybackListener>(std::make_unique<OpenAlOutput>(
            e.GetService<SoundBank>(), OpenAlDevice{}, "no sound card")));
    EXPECT_FALSE(out.HasDevice());
    AudioSource* s = e.CreateObject("Sound")->AddComponent<AudioSource>();
    s->clip = "Sfx/GetItem";
    for (int i = 0; i < 3; ++i) {
        s->Play();
        e.SendFocus(false);
        e.SendFocus(true);
        // RunFrames steps the engine without rendering a mix, as there is no device to pull
        // samples from.
        e.RunFrames(5, kFrame);
    }
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{
                  "audio: no sound output (no sound card); the game plays silently"});
    EXPECT_EQ(out.VoiceCount(), 0u);
    EXPECT_EQ(s->PlayCount(), 3) << "the sources keep working as before";
}

}  // namespace
}  // namespace engine
