// The shipped game's sounds as a speaker gives them: the built game scene booted through the
// splash with the built sounds loaded and the OpenAL output on a loopback device, whose mix
// of every frame is rendered into memory at the end of that frame (735 samples at 44.1 kHz,
// 60 frames a second), so the headless game, however fast it runs, is heard in game time.
// The bot plays the first stage: each clip plays on its own events and is heard then; with the
// sound switched off, or with the application's focus lost, nothing is heard all stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/openal_output.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/time.hpp"
#include "game/ui/audio_manager.hpp"
#include "tests/game/shipped/shipped_game.hpp"
#include "tools/bot/session.hpp"

namespace shipped_test {
namespace {

constexpr int kSampleRate = 44100;
// Louder than this is heard: well above OpenAL's rounding, well below any sound's body.
constexpr float kHeard = 0.01f;
// A stage of about half a minute, and a minute more for retries.
constexpr int kStageFrames = 60 * 90;

struct Play {
    std::string clip;
    int64_t frame = 0;
    double time = 0;  // scaled game time
};

// The output the app installs, on a loopback device whose mix is rendered at the end of each
// frame, after the output has brought its voices up to date; every source played is noted.
class Ear final : public engine::AudioPlaybackListener {
  public:
    Ear(const engine::SoundBank& bank, engine::OpenAlDevice device, int samplesPerFrame)
        : output_(bank, std::move(device)), mix_(static_cast<size_t>(samplesPerFrame)) {}

    void OnSourcePlay(engine::AudioSource& source) override {
        plays.push_back({source.clip, engine::Time::FrameCount(), engine::Time::Now()});
        output_.OnSourcePlay(source);
    }
    void OnPhase(engine::Phase phase) override {
        output_.OnPhase(phase);
        if (phase != engine::Phase::EndOfFrame) return;
        output_.Device().RenderMono(mix_);
        float peak = 0;
        for (float s : mix_) peak = std::max(peak, std::fabs(s));
        const auto frame = static_cast<size_t>(engine::Time::FrameCount());
        if (peaks_.size() <= frame) peaks_.resize(frame + 1, 0);
        peaks_[frame] = peak;
    }
    void OnApplicationFocus(bool focused) override { output_.OnApplicationFocus(focused); }

    // The loudest sample of the frames from `first` to `last`, both included.
    float Peak(int64_t first, int64_t last) const {
        float peak = 0;
        for (int64_t f = std::max<int64_t>(first, 0);
             f <= last && f < static_cast<int64_t>(peaks_.size()); ++f)
            peak = std::max(peak, peaks_[static_cast<size_t>(f)]);
        return peak;
    }
    std::vector<Play> Plays(const std::string& clip) const {
        std::vector<Play> of;
        for (const Play& p : plays)
            if (p.clip == clip) of.push_back(p);
        return of;
    }

    std::vector<Play> plays;

  private:
    engine::OpenAlOutput output_;
    std::vector<float> mix_;
    std::vector<float> peaks_;  // by frame
};

struct Eaten {
    int64_t frame = 0;
    double time = 0;
};

// A stage played by the bot, with every frame in which food went from the road.
struct PlayedStage {
    bool cleared = false;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    std::vector<bot::Moment> moments;
    std::vector<Eaten> eaten;

    std::vector<bot::Moment> Of(bot::MomentKind kind) const {
        std::vector<bot::Moment> of;
        for (const bot::Moment& m : moments)
            if (m.kind == kind) of.push_back(m);
        return of;
    }
    bool FoodEatenIn(int64_t frame) const {
        return std::any_of(eaten.begin(), eaten.end(),
                           [&](const Eaten& e) { return e.frame == frame; });
    }
};

void CollectFood(engine::SceneObject& o, std::vector<engine::SceneObject*>& food) {
    if (o.CompareTag("Food1") || o.CompareTag("Food2")) food.push_back(&o);
    for (engine::SceneObject* child : o.Children()) CollectFood(*child, food);
}

class ShippedSound : public ::testing::Test {
  protected:
    // Boots the shipped game with its sounds heard through the ear; `sound` is the stored
    // "IsSound" (0 on, 1 off).
    void Boot(int sound) {
        engine::Engine& e = game.GetEngine();
        engine::SoundBank& bank = e.GetService<engine::SoundBank>();
        ASSERT_GT(bank.LoadManifest(engine::SoundBank::ManifestIn(bot::BuiltContentDir())), 0);
        const float samples = kSampleRate * game.Game().Runner().FrameTime();
        ASSERT_FLOAT_EQ(samples, std::round(samples)) << "a whole number of samples a frame";
        std::string why;
        engine::OpenAlDevice device = engine::OpenAlDevice::OpenLoopback(kSampleRate, why);
        ASSERT_TRUE(device.IsOpen()) << why;
        ear = &static_cast<Ear&>(e.SetService<engine::AudioPlaybackListener>(
            std::make_unique<Ear>(bank, std::move(device), static_cast<int>(samples))));
        game.Store().SetInt("IsSound", sound);
        ASSERT_NO_FATAL_FAILURE(game.Boot());
        for (engine::SceneObject* root : e.ActiveScene().Roots()) CollectFood(*root, food);
        ASSERT_GT(food.size(), 60u) << "a brood of 30 twice";
    }

    // The bot plays the stage on the title screen until the next one's title screen is up.
    PlayedStage PlayStage() {
        PlayedStage played;
        bot::Session session(game.Game().Runner());
        std::vector<bool> shown(food.size());
        for (size_t i = 0; i < food.size(); ++i) shown[i] = food[i]->ActiveSelf();
        played.firstFrame = engine::Time::FrameCount() + 1;
        for (int f = 0; f < kStageFrames && !played.cleared; ++f) {
            session.Frame();
            bool eaten = false;
            for (size_t i = 0; i < food.size(); ++i) {
                const bool now = food[i]->ActiveSelf();
                eaten = eaten || (shown[i] && !now);
                shown[i] = now;
            }
            if (eaten) played.eaten.push_back({engine::Time::FrameCount(), engine::Time::Now()});
            const auto& moments = session.GetTimeline().Moments();
            played.cleared = !moments.empty() && moments.back().kind == bot::MomentKind::NextStage;
        }
        played.lastFrame = engine::Time::FrameCount();
        played.moments = session.GetTimeline().Moments();
        return played;
    }

    // Every source of the scene's AudioManager, by clip, with the plays they counted.
    std::map<std::string, int> PlayCounts() {
        std::map<std::string, int> counts;
        std::vector<engine::AudioSource*> sources;
        AudioManager* audio = AudioManager::instance.Get();
        EXPECT_NE(audio, nullptr);
        if (audio) audio->Object().GetComponentsInChildren(sources);
        for (const engine::AudioSource* s : sources) counts[s->clip] += s->PlayCount();
        return counts;
    }

    ShippedGame game{Launch{}};
    Ear* ear = nullptr;
    std::vector<engine::SceneObject*> food;
    engine::LogCapture log;
};

TEST_F(ShippedSound, EachClipPlaysOnItsEventsAndIsHeardThen) {
    ASSERT_NO_FATAL_FAILURE(Boot(0));
    const PlayedStage stage = PlayStage();
    ASSERT_TRUE(stage.cleared);
    const std::vector<bot::Moment> growths = stage.Of(bot::MomentKind::Growth);
    const std::vector<bot::Moment> ends = stage.Of(bot::MomentKind::EndLine);
    const std::vector<bot::Moment> bricks = stage.Of(bot::MomentKind::BrickStacked);
    const std::vector<bot::Moment> golds = stage.Of(bot::MomentKind::Gold);
    const std::vector<bot::Moment> clears = stage.Of(bot::MomentKind::Cleared);
    ASSERT_EQ(growths.size(), 2u);
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_FALSE(bricks.empty());
    ASSERT_EQ(clears.size(), 1u);

    // Food, and the gold of a beaten food man: each frame with a pickup plays it, but for
    // the ones within the throttle's 0.05 s (and the frame that ends it) of the last play.
    const std::vector<Play> pickups = ear->Plays("Sfx/GetItem");
    const auto gold = [&](int64_t frame) {
        return std::any_of(golds.begin(), golds.end(),
                           [&](const bot::Moment& m) { return m.frame == frame; });
    };
    for (const Play& p : pickups)
        EXPECT_TRUE(stage.FoodEatenIn(p.frame) || gold(p.frame)) << "frame " << p.frame;
    for (const Eaten& eat : stage.eaten) {
        const bool played = std::any_of(pickups.begin(), pickups.end(), [&](const Play& p) {
            return p.time <= eat.time + 1e-9 &&
                   eat.time - p.time <= AudioManager::kThrottleSeconds + 2.0 / 60;
        });
        EXPECT_TRUE(played) << "food eaten in frame " << eat.frame << " unheard";
    }

    // A merge of the brood for each growth, in the frame its last food is eaten.
    const std::vector<Play> merges = ear->Plays("Sfx/MergeBaby");
    ASSERT_EQ(merges.size(), growths.size());
    for (size_t i = 0; i < merges.size(); ++i) {
        EXPECT_TRUE(stage.FoodEatenIn(merges[i].frame)) << "merge " << i;
        EXPECT_LE(merges[i].frame, growths[i].frame) << "merge " << i;
        if (i > 0) {
            EXPECT_GT(merges[i].frame, growths[i - 1].frame) << "merge " << i;
        }
    }

    // Past the end line every brick jumps and lands, each landing in the frame it is stacked.
    const std::vector<Play> moves = ear->Plays("Sfx/GoldMove");
    const std::vector<Play> drops = ear->Plays("Sfx/GoldDrop");
    ASSERT_EQ(moves.size(), bricks.size());
    ASSERT_EQ(drops.size(), bricks.size());
    for (size_t i = 0; i < bricks.size(); ++i) {
        EXPECT_GT(moves[i].frame, ends[0].frame) << "brick " << i;
        EXPECT_LT(moves[i].frame, drops[i].frame) << "brick " << i;
        EXPECT_EQ(drops[i].frame, bricks[i].frame) << "brick " << i;
    }

    // One cheer, after the last landing and before the stage counters move on.
    const std::vector<Play> cheers = ear->Plays("Sfx/ClearCheer");
    ASSERT_EQ(cheers.size(), 1u);
    EXPECT_GE(cheers[0].frame, bricks.back().frame);
    EXPECT_LE(cheers[0].frame, clears[0].frame);

    // Nothing else plays (the bot hits no obstacle on the first stage), and the sources'
    // own counts agree with what the output was told.
    std::map<std::string, int> heardCounts;
    for (const Play& p : ear->plays) ++heardCounts[p.clip];
    const std::map<std::string, int> expected{{"Sfx/GetItem", static_cast<int>(pickups.size())},
                                              {"Sfx/MergeBaby", 2},
                                              {"Sfx/GoldMove", static_cast<int>(bricks.size())},
                                              {"Sfx/GoldDrop", static_cast<int>(bricks.size())},
                                              {"Sfx/ClearCheer", 1}};
    EXPECT_EQ(heardCounts, expected);
    std::map<std::string, int> counted = PlayCounts();
    std::erase_if(counted, [](const auto& entry) { return entry.second == 0; });
    EXPECT_EQ(counted, expected);

    // Each play is heard from its frame on; before the first one the stage was silent.
    for (const Play& p : ear->plays)
        EXPECT_GT(ear->Peak(p.frame, p.frame + 2), kHeard) << p.clip << " in frame " << p.frame;
    ASSERT_FALSE(ear->plays.empty());
    EXPECT_EQ(ear->Peak(0, ear->plays.front().frame - 1), 0.0f);
    EXPECT_EQ(Errors(log), "");

    // For the record (--gtest_output=xml): how much was played and how loud the stage was.
    RecordProperty("foodFrames", static_cast<int>(stage.eaten.size()));
    for (const auto& [clip, plays] : heardCounts) RecordProperty(clip, plays);
    RecordProperty("loudestSample", std::to_string(ear->Peak(stage.firstFrame, stage.lastFrame)));
}

TEST_F(ShippedSound, WithTheSoundSwitchedOffTheStageIsSilent) {
    ASSERT_NO_FATAL_FAILURE(Boot(1));
    const PlayedStage stage = PlayStage();
    ASSERT_TRUE(stage.cleared);
    EXPECT_EQ(stage.Of(bot::MomentKind::Growth).size(), 2u);
    EXPECT_FALSE(stage.Of(bot::MomentKind::BrickStacked).empty());
    EXPECT_GT(stage.eaten.size(), 30u);
    EXPECT_TRUE(ear->plays.empty());
    for (const auto& [clip, plays] : PlayCounts()) EXPECT_EQ(plays, 0) << clip;
    EXPECT_EQ(ear->Peak(stage.firstFrame, stage.lastFrame), 0.0f);
}

TEST_F(ShippedSound, WithTheFocusLostTheStageIsSilentThoughItsSoundsPlay) {
    ASSERT_NO_FATAL_FAILURE(Boot(0));
    engine::HeadlessRunner& runner = game.Game().Runner();
    runner.ScheduleFocus(runner.FramesRun() + 1, false);
    const PlayedStage stage = PlayStage();
    ASSERT_TRUE(stage.cleared);
    // The game plays its clips as ever; the output holds them back.
    EXPECT_EQ(ear->Plays("Sfx/MergeBaby").size(), 2u);
    EXPECT_EQ(ear->Plays("Sfx/ClearCheer").size(), 1u);
    EXPECT_EQ(ear->Plays("Sfx/GoldDrop").size(), stage.Of(bot::MomentKind::BrickStacked).size());
    EXPECT_EQ(ear->Peak(stage.firstFrame, stage.lastFrame), 0.0f);

    // With the focus back, a new sound is heard at once.
    runner.ScheduleFocus(runner.FramesRun() + 1, true);
    runner.RunFrames(1);
    AudioManager::instance->PlayGoldDrop();
    runner.RunFrames(3);
    EXPECT_GT(ear->Peak(stage.lastFrame + 2, stage.lastFrame + 4), kHeard);
}

}  // namespace
}  // namespace shipped_test
