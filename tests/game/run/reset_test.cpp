// The player put back to the start of a stage by the reset and next-stage signals; and the
// haptics switch read before the first frame.

#include <gtest/gtest.h>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

// Changes the ant by growth, gold, a fail or a lost follower, raises a stage signal and compares
// the scene with the state a stage starts in. ExpectStageStart is called right after Raise with no
// frame between, so the reset has to finish inside the signal's handlers. The last two tests raise
// no signal and check the haptics switch, the frame rate and the error log after an ordinary
// start.
class ResetTest : public RunScene {
  protected:
    // The road, wall, plane and stand values repeat those the scene builder sets, so a change
    // there has to be made here too.
    void ExpectStageStart() {
        EXPECT_EQ(playerObject->Position(), engine::Vec3(0, 0, 0));
        EXPECT_EQ(playerObject->LocalScale(), engine::Vec3(1, 1, 1));
        EXPECT_FLOAT_EQ(road->LocalScale().x, 1.5f);
        EXPECT_FLOAT_EQ(road->LocalScale().z, 3000);
        EXPECT_EQ(wallLeft->LocalPosition(), engine::Vec3(-0.75f, -0.3f, 749));
        EXPECT_EQ(wallRight->LocalPosition(), engine::Vec3(0.75f, -0.3f, 749));
        EXPECT_FLOAT_EQ(player->limitPos, 0.6f);
        EXPECT_FLOAT_EQ(player->moveSpeed, 2.5f);
        EXPECT_EQ(player->GetAntLevel(), 1);
        EXPECT_EQ(player->foodCnt, 0);
        EXPECT_EQ(player->goldCnt, 0);
        EXPECT_TRUE(player->isLive);
        EXPECT_FALSE(player->isEnd);
        EXPECT_TRUE(player->isRot);
        EXPECT_FALSE(player->hasTouchAnchor);
        EXPECT_TRUE(player->brickPosQue.empty());
        EXPECT_TRUE(player->myBoxCol->Enabled());
        EXPECT_FALSE(fallen->ActiveSelf());
        EXPECT_TRUE(model->ActiveSelf());
        EXPECT_EQ(model->LocalScale(), engine::Vec3(1, 1, 1));
        EXPECT_NEAR(model->LocalEulerAngles().x, 20, 1e-3);
        // SignedYaw folds the angle around 0: a yaw of 359.9995 counts as -0.0005 and passes,
        // where the plain Euler angle would be almost 360 off.
        EXPECT_NEAR(SignedYaw(*model), 0, 1e-3);
        EXPECT_EQ(pivot->Rotation(), engine::Quat(1, 0, 0, 0));
        EXPECT_EQ(firstPlane->Position(), engine::Vec3(0, -0.5f, 0));
        EXPECT_EQ(stand->LocalPosition(), engine::Vec3(0, -400, 0));
        EXPECT_FALSE(stand->Child(2)->ActiveSelf());
        EXPECT_FALSE(clearEffect->ActiveSelf());
        EXPECT_EQ(lean->dragDirection, engine::Vec3(0, 0, 0));
        EXPECT_FLOAT_EQ(antAnim->speed, 1);
        EXPECT_FALSE(antAnim->GetBool("IsRun"));
        EXPECT_FLOAT_EQ(levels->roadMat->mainTextureScale.y, 1500);
    }
};

TEST_F(ResetTest, AResetAfterAFailAtLevelThreeRestoresTheStageStart) {
    Build();
    StartRun();
    // The finger goes down, moves 200 to the right and is not lifted, so the reset meets a touch
    // still in progress and has to drop its anchor.
    Pointer().Press({500, 300});
    Pointer().DragTo({700, 300}, 5);
    Frames(6);
    GrowTo(3);
    Touch(*MakeFoodMan(kFarAway, 2)->Object().GetComponent<engine::Collider>());
    ASSERT_EQ(player->brickPosQue.size(), 2u);
    const int check = player->check;
    player->FailAnt();
    Frames(3);

    events->resetStage.Raise();
    ExpectStageStart();
    EXPECT_EQ(player->check, check);  // kept for the end of a later stage
    // Gold won in the failed attempt stays on the ant's back until it is won again.
    EXPECT_TRUE(goldSet->Child(0)->ActiveSelf());
}

TEST_F(ResetTest, TheNextStageTakesBackTheGoldPiecesInTheirOrder) {
    Build();
    StartRun();
    // The list is copied first because a sent piece moves from the gold set to the player. Pieces
    // leave last first, 2, 1, 0, so putting them back in the order they left would reverse them.
    std::vector<engine::SceneObject*> pieces(goldSet->Children());
    std::vector<engine::Vec3> places;
    for (engine::SceneObject* piece : pieces) places.push_back(piece->LocalPosition());
    GrowTo(3);
    Touch(*MakeFoodMan(kFarAway, 3)->Object().GetComponent<engine::Collider>());
    Touch(Thing("EndLine"));
    Frames(200);  // every piece has jumped onto the statue
    ASSERT_EQ(pieces[0]->Parent(), playerObject);
    ASSERT_EQ(pieces[2]->Parent(), playerObject);

    events->nextStage.Raise();
    ExpectStageStart();
    ASSERT_EQ(goldSet->ChildCount(), static_cast<int>(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(goldSet->Child(static_cast<int>(i)), pieces[i]) << "piece " << i;
        EXPECT_EQ(pieces[i]->LocalPosition(), places[i]);
        const engine::Vec3 euler = pieces[i]->LocalEulerAngles();
        EXPECT_NEAR(euler.y, 270, 1e-3);
        EXPECT_NEAR(euler.z, 15.9f, 1e-3);
    }
}

TEST_F(ResetTest, AResetWhileALostFollowerTakesTheAntsPlaceSwitchesTheColliderBackOn) {
    Build();
    StartRun();
    Feed(1, 3);
    Touch(Thing("Obstacle"));
    ASSERT_FALSE(player->myBoxCol->Enabled()) << "the ant's collider is off while its cap changes";

    // No frame has run since the contact, so the reset arrives in the middle of the swap and has
    // to switch the collider on itself.
    events->resetStage.Raise();
    ExpectStageStart();
}

TEST_F(ResetTest, AStoredHapticsSwitchOfOneSilencesTheAntFromItsFirstFrame) {
    // A stored 1 turns haptics off; with nothing stored, as in the test below, they are on.
    Build(Options([](SceneOptions& o) { o.storedHaptic = 1; }));
    StartRun();
    Feed(1, 3);
    Touch(Thing("Obstacle"));
    Frames(30);
    player->FailAnt();
    EXPECT_FALSE(PlayerController::isHaptic);
    EXPECT_TRUE(haptics->impacts.empty());
}

TEST_F(ResetTest, TheSetUpWritesNoErrorOfItsOwnInAGoodScene) {
    Build();
    StartRun();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(PlayerErrors().empty()) << PlayerErrors().front();
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    EXPECT_TRUE(PlayerController::isHaptic);
}

}  // namespace
}  // namespace run_test
