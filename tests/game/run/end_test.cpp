// The end of the stage, frame by frame: the ant carried to the statue stand, the gold pieces
// jumping onto their reserved bricks, the celebration, the save and the next stage number.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

struct EndCase {
    const char* name;
    int bricksLeft;  // c: bricks statue 0 lacks when the ant becomes a giant
    int gold;        // g
    bool giant;      // the ant grew to level 3 in this stage
    // Frames after the end-line contact; -1: never.
    std::vector<int> pieceSent;  // indexed by piece
    int celebration;
    int statueComplete;
    int dance;
    int saved;
    int stageUp;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class EndTest : public RunScene, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, TheEndSequenceRunsFrameByFrame) {
    const EndCase& c = GetParam();
    Build(Options([&](SceneOptions& o) { o.statueBricks = {c.bricksLeft, 10}; }));
    StartRun();
    std::vector<engine::SceneObject*> pieces(goldSet->Children());
    if (c.giant) GrowTo(3);
    if (c.gold > 0)
        Touch(*MakeFoodMan(kFarAway, c.gold)->Object().GetComponent<engine::Collider>());
    ASSERT_EQ(player->goldCnt, c.gold);
    if (c.giant) {
        ASSERT_EQ(player->check, c.bricksLeft);
    }
    engine::RenderSettings& render = engine_.GetService<engine::RenderSettings>();

    Touch(Thing("EndLine", {10000, -10000, 300}));
    EXPECT_TRUE(player->isEnd);
    EXPECT_FALSE(player->isRot);
    EXPECT_FLOAT_EQ(player->moveSpeed, 0);
    EXPECT_TRUE(stand->Child(stand->ChildCount() - 1)->ActiveSelf());

    Timeline t;
    t.Watch("at the statue", [&] {
        return stand->LocalPosition() == engine::Vec3(0, 0, 0) &&
               playerObject->Position() == engine::Vec3(0, 0, 420);
    });
    t.Watch("fog cleared", [&] { return render.fogDensity == 0; });
    t.Watch("run animation off", [&] { return !antAnim->GetBool("IsRun"); });
    for (int i = 0; i < c.gold; ++i) {
        t.Watch("piece " + std::to_string(i),
                [&, i] { return pieces[i]->Parent() == playerObject; });
    }
    t.Watch("celebration", [&] { return clearEffect->ActiveSelf(); });
    t.Watch("statue complete", [&] { return statues->CompletionEffect()->ActiveSelf(); });
    t.Watch("dance", [&] { return antAnim->IsTriggerSet("IsDance"); });
    t.Watch("saved", [&] { return engine::Settings::Store().HasKey("BrickNum"); });
    t.Watch("stage up", [&] { return stage->GetFBStageLevel() == 2; });
    t.Run(engine_, 400);

    EXPECT_EQ(t.At("at the statue"), 45);  // 0.75 s
    EXPECT_EQ(t.At("fog cleared"), 45);
    EXPECT_EQ(t.At("run animation off"), 45);
    for (int i = 0; i < c.gold; ++i) {
        EXPECT_EQ(t.At("piece " + std::to_string(i)), c.pieceSent[i]) << "piece " << i;
    }
    EXPECT_EQ(t.At("celebration"), c.celebration);
    EXPECT_EQ(t.At("statue complete"), c.statueComplete);
    EXPECT_EQ(t.At("dance"), c.dance);
    EXPECT_EQ(t.At("saved"), c.saved);
    EXPECT_EQ(t.At("stage up"), c.stageUp);
    EXPECT_TRUE(player->brickPosQue.empty());
    EXPECT_TRUE(player->Enabled());  // the ant stays on, without speed or drag
    EXPECT_EQ(lean->dragDirection, engine::Vec3(0, 0, 0));
}

// The move to the statue completes at frame 45 and starts the sequence; its first wait of
// 0.5 s ends at frame 75. A piece is sent every 6 frames (0.1 s).
INSTANTIATE_TEST_SUITE_P(
    Gold, EndTest,
    ::testing::Values(
        // 4, 3, 2 finish statue 0; 1.1 s after piece 2 the celebration; 2 s later 1 and 0 go
        // to the next statue; 1 s after piece 0 the save; 0.1 s later the next stage.
        EndCase{
            "FiveGoldForThreeBricks", 3, 5, true, {279, 273, 87, 81, 75}, 153, 153, 153, 339, 345},
        // An exact finish: the statue completes and the ant dances 1.1 s after piece 0.
        EndCase{"ThreeGoldForThreeBricks", 3, 3, true, {87, 81, 75}, 153, 153, 153, 207, 213},
        EndCase{"TwoGoldForFiveBricks", 5, 2, true, {81, 75}, 147, -1, -1, 201, 207},
        // No gold, no statue: nothing is completed even though nothing was lacking either.
        EndCase{"NoGoldWithoutGrowing", 10, 0, false, {}, 135, -1, -1, 189, 195}),
    [](const auto& info) { return std::string(info.param.name); });

// The interstitial pacer is asked at a fail from the fourth stage on and at the end of every
// stage from the third on; with an interval of 0 it then logs the time since its last ad.
struct AdCase {
    const char* name;
    int stage;
    bool fail;  // else the end of the stage
    bool asked;
};

void PrintTo(const AdCase& c, std::ostream* out) {
    *out << c.name;
}

class AdOfferTest : public RunScene, public ::testing::WithParamInterface<AdCase> {
  protected:
    int PacerLines() const {
        int n = 0;
        for (const std::string& text : log_.Texts(engine::LogLevel::Info)) {
            n += text.rfind("====Interval", 0) == 0;
        }
        return n;
    }
};

TEST_P(AdOfferTest, ThePacerIsAskedOnlyFromItsStage) {
    const AdCase& c = GetParam();
    Build(Options([&](SceneOptions& o) { o.storedStage = c.stage; }));
    StartRun();
    Frames(1);  // some real time since the pacer's clock started
    if (c.fail) {
        player->FailAnt();
        EXPECT_EQ(PacerLines(), c.asked ? 1 : 0);
        return;
    }
    Touch(Thing("EndLine"));
    Frames(74);
    EXPECT_EQ(PacerLines(), 0);
    Frames(1);  // 0.5 s after the ant has reached the statue
    EXPECT_EQ(PacerLines(), c.asked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, AdOfferTest,
                         ::testing::Values(AdCase{"FailAtStageThree", 3, true, false},
                                           AdCase{"FailAtStageFour", 4, true, true},
                                           AdCase{"EndOfStageTwo", 2, false, false},
                                           AdCase{"EndOfStageThree", 3, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace run_test
