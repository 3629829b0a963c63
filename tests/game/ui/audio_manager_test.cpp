// The sound pools in a headless scene: the ring over ten sources, the 0.05 s throttle of the
// food and dead-ant sounds, the master switch and its stored value, and bad pool layouts.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "engine/settings/settings.hpp"
#include "tests/game/support/game_parts.hpp"

namespace game_test {
namespace {

// Start fills audio_ while the scene is being built, so Audio() and the play counts can be used
// only after Start has returned. A test that needs a stored setting must write it before calling
// Start.
class AudioTest : public GameSceneTest {
  protected:
    void Start(int poolSize = 10) {
        Load([this, poolSize](Maker& make) { audio_ = BuildAudio(make, poolSize); });
        // Runs the first frame, since loading a scene does not run one.
        Frames(1);
    }
    AudioManager& Audio() { return *audio_.manager; }
};

// Call i plays source i and moves the counter on. The tenth call wraps it from 9 to 0, so the
// eleventh plays source 0 a second time and leaves the counter at 1.
TEST_F(AudioTest, ElevenSpacedPickupsPlaySourcesZeroToNineThenZeroAgain) {
    Start();
    for (int i = 0; i < 11; ++i) {
        Audio().PlayGetItem();
        Frames(4);  // past the throttle
    }
    EXPECT_EQ(audio_.Plays(kGetItem, 0), 2);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(audio_.Plays(kGetItem, i), 1) << "source " << i;
    EXPECT_EQ(Audio().getItemCnt, 1);
}

// The member pointers let one test body drive either throttled pool: the method to call, its ring
// counter and the flag that is up while the pool is blocked.
struct ThrottledPool {
    const char* name;
    Pool pool;
    void (AudioManager::*play)();
    int AudioManager::*counter;
    bool AudioManager::*flag;

    // GoogleTest finds this friend by argument-dependent lookup and prints the name instead of the
    // struct's raw bytes.
    friend void PrintTo(const ThrottledPool& p, std::ostream* out) { *out << p.name; }
};

class AudioThrottle : public AudioTest, public ::testing::WithParamInterface<ThrottledPool> {};

TEST_P(AudioThrottle, ABurstWithinFiveHundredthsOfASecondMakesOneSound) {
    const ThrottledPool& p = GetParam();
    Start();
    (Audio().*p.play)();
    // Two frames of 1/60 s are about 0.033 s, still inside the throttle, so the next call must
    // neither sound nor advance the counter.
    Frames(2);
    (Audio().*p.play)();
    EXPECT_EQ(audio_.TotalPlays(p.pool), 1);
    EXPECT_EQ(Audio().*p.counter, 1);
    EXPECT_TRUE(Audio().*p.flag);

    Frames(1);  // 0.05 s after the first sound
    // The flag has to drop through elapsed time alone, as no play call comes between the frame and
    // this check.
    EXPECT_FALSE(Audio().*p.flag);
    (Audio().*p.play)();
    EXPECT_EQ(audio_.TotalPlays(p.pool), 2);
    EXPECT_EQ(audio_.Plays(p.pool, 1), 1);
    EXPECT_EQ(Audio().*p.counter, 2);
}

// The last argument turns each name into the test's suffix, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pools, AudioThrottle,
    ::testing::Values(ThrottledPool{"GetItem", kGetItem, &AudioManager::PlayGetItem,
                                    &AudioManager::getItemCnt, &AudioManager::isGetItem},
                      ThrottledPool{"DeathAnt", kDeathAnt, &AudioManager::PlayDeathAnt,
                                    &AudioManager::deathAntCnt, &AudioManager::isDeathAnt}),
    [](const auto& info) { return std::string(info.param.name); });

struct GoldPool {
    const char* name;
    Pool pool;
    void (AudioManager::*play)();

    friend void PrintTo(const GoldPool& p, std::ostream* out) { *out << p.name; }
};

class AudioGold : public AudioTest, public ::testing::WithParamInterface<GoldPool> {};

// No frame runs between the calls, so a throttle would swallow all but the first. Ten calls reach
// ten different sources and the eleventh returns to source 0.
TEST_P(AudioGold, GoldSoundsAreNeverThrottled) {
    const GoldPool& p = GetParam();
    Start();
    for (int i = 0; i < 10; ++i) (Audio().*p.play)();  // ten bricks in one frame
    for (int i = 0; i < 10; ++i) EXPECT_EQ(audio_.Plays(p.pool, i), 1) << "source " << i;
    (Audio().*p.play)();
    EXPECT_EQ(audio_.Plays(p.pool, 0), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pools, AudioGold,
    ::testing::Values(GoldPool{"GoldMove", kGoldMove, &AudioManager::PlayGoldMove},
                      GoldPool{"GoldDrop", kGoldDrop, &AudioManager::PlayGoldDrop}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, TheSingleSourcesPlayOnRequest) {
    Start();
    Audio().PlayMergeBaby();
    Audio().PlayClearCheer();
    EXPECT_EQ(Audio().mergeBaby->PlayCount(), 1);
    EXPECT_EQ(Audio().clearCheer->PlayCount(), 1);
}

TEST_F(AudioTest, WithSoundStoredOffNothingPlaysAndNoCounterOrFlagMoves) {
    // The stored value is inverted: 1 means sound off and 0 means sound on.
    engine::Settings::Store().SetInt("IsSound", 1);
    Start();
    ASSERT_FALSE(Audio().isOnSound);
    Audio().PlayGetItem();
    Audio().PlayDeathAnt();
    Audio().PlayGoldMove();
    Audio().PlayGoldDrop();
    Audio().PlayMergeBaby();
    Audio().PlayClearCheer();
    for (int pool = 0; pool < 4; ++pool) EXPECT_EQ(audio_.TotalPlays(pool), 0);
    EXPECT_EQ(Audio().mergeBaby->PlayCount() + Audio().clearCheer->PlayCount(), 0);
    EXPECT_EQ(Audio().getItemCnt + Audio().deathAntCnt + Audio().goldMoveCnt + Audio().goldDropCnt,
              0);
    EXPECT_FALSE(Audio().isGetItem);
    EXPECT_FALSE(Audio().isDeathAnt);
}

TEST_F(AudioTest, TogglingTwiceRestoresTheSwitchAndTheStoredValue) {
    Start();
    Audio().OnOffAudioSetting();
    EXPECT_FALSE(Audio().isOnSound);
    EXPECT_EQ(engine::Settings::Store().GetInt("IsSound"), 1);
    Audio().PlayGetItem();
    EXPECT_EQ(audio_.TotalPlays(kGetItem), 0);

    Audio().OnOffAudioSetting();
    EXPECT_TRUE(Audio().isOnSound);
    EXPECT_EQ(engine::Settings::Store().GetInt("IsSound"), 0);
    // This sounds although no frame has passed since the muted call, because a muted call does not
    // raise the throttle flag.
    Audio().PlayGetItem();
    EXPECT_EQ(audio_.TotalPlays(kGetItem), 1);
}

TEST_F(AudioTest, APoolParentWithTooFewSourcesIsReportedAndItsSourcesStillPlay) {
    // Nine sources fill slots 0 to 8, so child 9 is the one reported for each pool.
    Start(9);
    const std::pair<const char*, const char*> pools[] = {{"getItem", "GetItem"},
                                                         {"deathAnt", "DeathAnt"},
                                                         {"goldMove", "GoldMove"},
                                                         {"goldDrop", "GoldDrop"}};
    for (const auto& [field, parent] : pools) {
        // The full message is matched, so rewording the log text in the manager means changing it
        // here too.
        EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                                  std::string("AudioManager on /Audio: ") + field + " (/Audio/" +
                                      parent +
                                      ") needs 10 children with an AudioSource each; child 9 "
                                      "is missing"))
            << field;
    }
    // An unthrottled pool allows eleven calls in one frame. Calls 1 to 9 play slots 0 to 8, call
    // 10 lands on the empty slot but still advances the ring, and call 11 plays slot 0 again: 9 +
    // 0 + 1 = 10.
    for (int i = 0; i < 11; ++i) Audio().PlayGoldDrop();
    EXPECT_EQ(audio_.TotalPlays(kGoldDrop), 10);  // the empty tenth slot stays silent
}

}  // namespace
}  // namespace game_test
