// Scene layouts the run core cannot work with are reported at creation, naming the object
// and what is missing; the behaviour then stays inert instead of failing later.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

// Builds the scene with one fault at a time and checks that the player names the faulty object and
// then does nothing at all. Each case pairs the altered options with the start of the expected
// error, and the test then sends food, contacts and a reset to an ant that must not react. Two
// further tests cover a camera set that is too small and a manager that cannot be found, where the
// run goes on with the affected calls skipped.
struct LayoutCase {
    const char* name;
    SceneOptions options;
    const char* error;  // the start of the error the player writes
};

// Without this, GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutTest : public RunScene, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, ABadPlayerLayoutIsReportedAtCreationAndTheAntStaysInert) {
    const LayoutCase& c = GetParam();
    Build(c.options);
    // Other errors may be logged too, since the scene leaves out the HUD and sounds, so one
    // matching entry is enough.
    EXPECT_THAT(log_.Texts(engine::LogLevel::Error),
                ::testing::Contains(::testing::StartsWith(c.error)));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "PlayerController on /Player: the player ant stays still until the "
                              "scene is fixed"));

    // Nothing of the run happens, and nothing breaks.
    StartRun();
    // Thirty foods would grow a working ant to level 2, so the level check below shows that the
    // contacts are ignored.
    Feed(1, 30);
    Touch(Thing("Obstacle"));
    Touch(Thing("EndLine"));
    events->resetStage.Raise();
    Frames(60);
    // A second of frames has passed since the touches, so an ant that still ran would have left
    // the origin.
    EXPECT_EQ(playerObject->Position(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(player->antLevel, 1);
    EXPECT_TRUE(player->isLive);
}

// The change runs after all objects are built and wired but before the scene goes live, so the
// creation checks see the altered layout.
SceneOptions Altered(std::function<void(RunScene&)> alter) {
    return Options([&](SceneOptions& o) { o.alter = std::move(alter); });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LayoutTest,
    ::testing::Values(
        LayoutCase{"TwentyNineFollowers", Options([](SceneOptions& o) { o.broodSize = 29; }),
                   "PlayerController on /Player: the brood holder /Player/Brood (child 2) must "
                   "have exactly 30 baby ants, it has 29 children"},
        LayoutCase{"ThirtyOneFollowers", Options([](SceneOptions& o) { o.broodSize = 31; }),
                   "PlayerController on /Player: the brood holder /Player/Brood (child 2) must "
                   "have exactly 30 baby ants, it has 31 children"},
        LayoutCase{"AFollowerWithoutItsBehaviour",
                   Options([](SceneOptions& o) { o.babyWithoutAnt = 7; }),
                   "PlayerController on /Player: child 7 of the brood holder, "
                   "/Player/Brood/Baby7, has no BabyAnt"},
        LayoutCase{"TwentyOneGoldPieces", Options([](SceneOptions& o) { o.goldPieces = 21; }),
                   "PlayerController on /Player: goldSet /Player/GoldSet may hold at most 20 "
                   "gold pieces, it has 21"},
        LayoutCase{"AStatueStandOfTwo", Options([](SceneOptions& o) { o.standChildren = 2; }),
                   "PlayerController on /Player: the statue stand /StatueStand needs at least 3 "
                   "children"},
        LayoutCase{"NoRightWall", Altered([](RunScene& s) { s.player->sideWall[1] = nullptr; }),
                   "PlayerController on /Player: the scene value `sideWall[1]` is not set"},
        LayoutCase{"NoAnimator", Altered([](RunScene& s) { s.player->antAni = nullptr; }),
                   "PlayerController on /Player: the scene value `antAni` is not set"},
        LayoutCase{"NoSecondPlane", Altered([](RunScene& s) { s.player->secondPlane = nullptr; }),
                   "PlayerController on /Player: the scene value `secondPlane` is not set"},
        LayoutCase{"NoAntModel", Altered([](RunScene& s) { s.model->SetParent(s.fallen, false); }),
                   "PlayerController on /Player: the model pivot /Player/Pivot (child 0) has no "
                   "child 0, the ant model"},
        LayoutCase{"NoFeverAura", Altered([](RunScene& s) {
                       // The gold set has to move out as well: with the aura alone gone, it would
                       // slide into child 3 and the count would still be four.
                       s.aura->SetParent(s.fallen, false);
                       s.goldSet->SetParent(s.fallen, false);
                   }),
                   "PlayerController on /Player: needs children 0 to 3 (model pivot, fallen "
                   "model, brood holder, fever aura), it has 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunScene, AFollowCamWithTooFewCamerasIsReportedAndSwapsSafely) {
    Build(Options([](SceneOptions& o) { o.cameras = 5; }));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "FollowCam on /Cams: CamSet /CamSet needs at least 6 virtual cameras "
                              "(0 unused, 1 title, 2 to 4 run views, 5 end view), it has 5"));
    // With five cameras, index 5 does not exist, so the swap must be skipped; the reset afterwards
    // still has to show the title view.
    cam->SwapCamera(5);
    cam->ResetCam();
    EXPECT_TRUE(camSet->Child(1)->ActiveSelf());
}

TEST_F(RunScene, AMissingManagerIsReportedOnceAndItsCallsAreSkipped) {
    // Switching the object off hides its spawner from the player, which looks like a scene without
    // one.
    Build(Altered([](RunScene& s) { s.deadAnts->SetActive(false); }));
    StartRun();
    Touch(Thing("Obstacle"));
    // The reset brings the ant back to life so that the second obstacle makes a second call to the
    // missing spawner.
    player->ResetPlayer();
    Touch(Thing("Obstacle"));
    int reports = 0;
    for (const std::string& text : log_.Texts(engine::LogLevel::Error)) {
        // The whole text is compared, so errors about the other absent managers are not counted.
        reports += text ==
                   "PlayerController on /Player: there is no DeathAntSpawner in the "
                   "scene, so every call to it is skipped";
    }
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(player->isLive);
    EXPECT_EQ(player->foodCnt, 0);  // no dead ant, so no count down
}

}  // namespace
}  // namespace run_test
