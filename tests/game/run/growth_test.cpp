// A full brood merges into the player, which grows to the next size level in slow motion.

#include <gtest/gtest.h>

#include <ostream>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

// Feeds the ant broods of 30 and checks what a growth changes and on which frame. The constructor
// leaves a running level-one ant, so a test can go straight to the merge: the thirtieth food
// raises the level at once, slow motion starts 18 frames later, and the new size, speed, road and
// camera are in place by frame 78. GrowTo allows 90 frames a level to get past that point, while
// tests that look inside a growth call Feed and Frames themselves.
class GrowthTest : public RunScene {
  protected:
    GrowthTest() {
        Build();
        StartRun();
    }
    float RoadTiling() const { return levels->roadMat->mainTextureScale.y; }
    float Shadows() { return engine_.GetService<engine::RenderSettings>().shadowDistance; }
    engine::VirtualCamera* Live() const { return brain->LiveCamera(); }
    engine::VirtualCamera* Camera(int i) const {
        return camSet->Child(i)->GetComponent<engine::VirtualCamera>();
    }
};

TEST_F(GrowthTest, TheThirtiethFoodMergesTheBroodAndGrowsTheAntToLevelTwo) {
    // Both values are read before the first food because the growth changes them; the plane goes
    // from -0.5 to -1.5.
    const engine::Vec3 startScale = playerObject->LocalScale();
    const float planeY = firstPlane->Position().y;
    Feed(1, 29);
    Frames(15);
    EXPECT_EQ(FollowersShown(), 29);
    Feed(1, 1);  // the merge, between frames: frame 0 of the timeline below
    // The level and the live count change inside the contact itself, while the food count stays at
    // 30 until the growth ends and followers remain visible until frame 18.
    EXPECT_EQ(player->antLevel, 2);
    EXPECT_EQ(player->foodCnt, 30);
    EXPECT_EQ(BabyAnt::liveCnt.Get(), 0);
    EXPECT_FALSE(player->babies[0]->Enabled());

    Timeline t;
    t.Watch("brood shrunk", [&] { return Follower(0)->LocalScale() == engine::Vec3(0, 0, 0); });
    t.Watch("slow motion", [&] { return engine::Time::Scale() == 0.3f; });
    t.Watch("brood reset", [&] { return FollowersShown() == 0; });
    t.Watch("growing", [&] { return playerObject->LocalScale().x > startScale.x; });
    t.Watch("grown", [&] { return playerObject->LocalScale() == engine::Vec3(8, 8, 8); });
    t.Watch("count restarted", [&] { return player->foodCnt == 0; });
    // The scale is also 1 before the slow motion, so without the second condition this watch would
    // already hold at frame 1.
    t.Watch("full speed again",
            [&] { return engine::Time::Scale() == 1 && t.At("slow motion") > 0; });
    t.Run(engine_, 90);

    EXPECT_EQ(t.At("brood shrunk"), 18);  // 0.3 s
    EXPECT_EQ(t.At("slow motion"), 18);   // 0.3 s after the merge
    EXPECT_EQ(t.At("brood reset"), 18);
    EXPECT_EQ(t.At("growing"), 19);
    // 0.3 s of game time at a scale of 0.3: 60 frames, one second of real time.
    EXPECT_EQ(t.At("grown"), 78);
    EXPECT_EQ(t.At("count restarted"), 78);
    EXPECT_EQ(t.At("full speed again"), 78);

    EXPECT_FLOAT_EQ(player->moveSpeed, 55);
    EXPECT_FLOAT_EQ(player->limitPos, 20.6f);
    // The walls sit at half the road's width: 46.5 / 2 = 23.25.
    EXPECT_FLOAT_EQ(road->LocalScale().x, 46.5f);
    EXPECT_FLOAT_EQ(wallLeft->LocalPosition().x, -23.25f);
    EXPECT_FLOAT_EQ(wallRight->LocalPosition().x, 23.25f);
    EXPECT_EQ(lean->dragDirection, engine::Vec3(20, 0, 0));
    EXPECT_FLOAT_EQ(firstPlane->Position().y, planeY - 1);
    EXPECT_FLOAT_EQ(antAnim->speed, 1.3f);
    EXPECT_FLOAT_EQ(Shadows(), 200);
    EXPECT_FLOAT_EQ(RoadTiling(), 75);
    EXPECT_TRUE(growthEffect->ActiveSelf());
    EXPECT_EQ(Live(), Camera(3));
    EXPECT_FALSE(camSet->Child(2)->ActiveSelf());
    EXPECT_TRUE(player->babies[0]->Enabled());
    EXPECT_EQ(Impacts(engine::HapticImpact::Light), 31);  // 30 foods and the merge
}

TEST_F(GrowthTest, TheMergeSquashesTheAntsModelFlatAndBackBeforeTheSlowMotion) {
    Feed(1, 29);
    Frames(15);
    Feed(1, 1);  // the merge
    const engine::SceneObject& pivot = *playerObject->Child(0);
    EXPECT_EQ(pivot.LocalScale(), engine::Vec3(1.0f));
    // The curve gives 1 - (1 - 3/9)^2 = 5/9, so y is 1 - 0.1667 = 0.8333.
    Frames(3);  // OutQuad at a third of the way: 5/9 of the squash
    EXPECT_NEAR(pivot.LocalScale().y, 1 - 0.3f * 5 / 9, 1e-4f);
    Frames(6);  // 0.15 s: flattest
    EXPECT_NEAR(pivot.LocalScale().x, 1.3f, 1e-4f);
    EXPECT_NEAR(pivot.LocalScale().y, 0.7f, 1e-4f);
    EXPECT_NEAR(pivot.LocalScale().z, 1.3f, 1e-4f);
    Frames(9);  // 0.3 s: back, as the slow motion starts
    EXPECT_EQ(pivot.LocalScale(), engine::Vec3(1.0f));
    EXPECT_EQ(engine::Time::Scale(), 0.3f);
    EXPECT_EQ(playerObject->LocalScale(), engine::Vec3(1.0f)) << "the ant itself is not squashed";
}

TEST_F(GrowthTest, NoFoodCountsWhileTheAntGrows) {
    Feed(1, 30);
    // Frame 40 falls inside the growth, between 18 and 78, and the second wait reaches frame 80,
    // just past it. The food is of level two because the level has already changed at the merge.
    Frames(40);
    Feed(2, 3);
    EXPECT_EQ(player->foodCnt, 30);
    EXPECT_EQ(FollowersShown(), 0);
    Frames(40);
    Feed(2, 3);
    EXPECT_EQ(player->foodCnt, 3);
}

struct SpeedCase {
    const char* name;
    bool feverAtMerge;
    float speed;
};

void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << c.name;
}

class GrowthSpeedTest : public GrowthTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(GrowthSpeedTest, TheLevelTwoSpeedDependsOnFeverAtTheChange) {
    // Fever has to come on before GrowTo, because the growth picks its speed by the fever state:
    // 65 here, while switching it on afterwards, as in the test below, gives 3.5.
    if (GetParam().feverAtMerge) fever->OnFeverMode();
    GrowTo(2);
    EXPECT_FLOAT_EQ(player->moveSpeed, GetParam().speed);
}

INSTANTIATE_TEST_SUITE_P(Fever, GrowthSpeedTest,
                         ::testing::Values(SpeedCase{"WithoutFever", false, 55},
                                           SpeedCase{"InFever", true, 65}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GrowthTest, FeverStartingAfterTheGrowthGivesTheFeverSpeed) {
    GrowTo(2);
    fever->OnFeverMode();
    EXPECT_FLOAT_EQ(player->moveSpeed, 3.5f);
}

TEST_F(GrowthTest, TheSecondGrowthMakesTheGiantAndRecordsWhatTheStatueLacks) {
    int giants = 0;
    // The signal is counted separately from the level: the level is 3 from the merge on, but the
    // signal comes when the growth completes, at frame 78.
    events->giantLevel.Add([&] { ++giants; });
    GrowTo(2);
    Feed(2, 30);
    EXPECT_EQ(player->antLevel, 3);
    Frames(77);
    EXPECT_EQ(giants, 0);
    Frames(1);
    EXPECT_EQ(giants, 1);
    EXPECT_EQ(playerObject->LocalScale(), engine::Vec3(60, 60, 60));
    EXPECT_EQ(player->check, 10);
    EXPECT_FLOAT_EQ(player->moveSpeed, 250);
    EXPECT_FLOAT_EQ(player->limitPos, 70);
    EXPECT_FLOAT_EQ(road->LocalScale().x, 165);
    EXPECT_FLOAT_EQ(road->LocalScale().z, 3000);
    EXPECT_FLOAT_EQ(wallRight->LocalPosition().x, 82.5f);
    EXPECT_EQ(lean->dragDirection, engine::Vec3(100, 0, 0));
    EXPECT_FLOAT_EQ(firstPlane->Position().y, secondPlane->Position().y);
    EXPECT_FLOAT_EQ(antAnim->speed, 1.7f);
    EXPECT_FLOAT_EQ(Shadows(), 1000);
    EXPECT_FLOAT_EQ(RoadTiling(), 25);
    EXPECT_EQ(Live(), Camera(4));
    EXPECT_FALSE(camSet->Child(3)->ActiveSelf());
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);

    // Two more full broods leave the count at 0, so at level three nothing builds up towards
    // another merge.
    Feed(1, 30);
    Feed(2, 30);
    EXPECT_EQ(player->antLevel, 3);  // no third growth
    EXPECT_EQ(player->foodCnt, 0);
}

TEST_F(GrowthTest, AGrowthThatEndsPastTheEndLineDoesNotRestartTheRun) {
    Feed(1, 30);
    // The end line is touched before the slow motion begins. The growth still sets the size, but
    // speed, drag and camera now belong to the end: 0, 0 and child 5, not the 55, 20 and child 3
    // of an ordinary level-two growth.
    Frames(5);
    Touch(Thing("EndLine"));
    Frames(90);
    EXPECT_EQ(playerObject->LocalScale(), engine::Vec3(8, 8, 8));
    EXPECT_FLOAT_EQ(player->moveSpeed, 0);
    EXPECT_EQ(lean->dragDirection, engine::Vec3(0, 0, 0));
    EXPECT_TRUE(camSet->Child(5)->ActiveSelf());
    EXPECT_FALSE(camSet->Child(3)->ActiveSelf());
    EXPECT_EQ(Live(), Camera(5));
}

}  // namespace
}  // namespace run_test
