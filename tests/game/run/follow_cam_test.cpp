// The follow camera picks the live virtual camera by showing and hiding CamSet's children.

#include <gtest/gtest.h>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

// Checks which virtual camera is live and which children of CamSet are shown as the run starts,
// swaps views, ends and resets. Calls and signals change the active flags of the children at once,
// while the brain's choice is read only after a frame has run. The tests therefore compare both
// the live camera and the full list of shown children, since two views may be on together.
class FollowCamTest : public RunScene {
  protected:
    FollowCamTest() { Build(); }
    engine::VirtualCamera* Camera(int i) const {
        return camSet->Child(i)->GetComponent<engine::VirtualCamera>();
    }
    engine::VirtualCamera* Live() const { return brain->LiveCamera(); }
    // One flag per child in index order, so a comparison also catches a camera that was left on by
    // mistake.
    std::vector<bool> Shown() const {
        std::vector<bool> shown;
        for (engine::SceneObject* c : camSet->Children()) shown.push_back(c->ActiveSelf());
        return shown;
    }
    float Shadows() { return engine_.GetService<engine::RenderSettings>().shadowDistance; }
};

TEST_F(FollowCamTest, TheFirstTouchLeavesTheTitleViewForTheLevelOneRun) {
    Frames(1);
    EXPECT_EQ(Live(), Camera(1));
    StartRun();
    EXPECT_EQ(Live(), Camera(2));
    // Camera 0 is shown when the scene is built and stays so; only the title view, camera 1, gives
    // way to camera 2.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, true, false, false, false}));
    EXPECT_FLOAT_EQ(Shadows(), 50);
}

TEST_F(FollowCamTest, EachSwapShowsItsCameraAndHidesTheOneBefore) {
    StartRun();
    cam->SwapCamera(3);
    Frames(1);
    EXPECT_EQ(Live(), Camera(3));
    cam->SwapCamera(4);
    Frames(1);
    EXPECT_EQ(Live(), Camera(4));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, true, false}));
}

TEST_F(FollowCamTest, TheEndLineAtLevelThreeGoesToTheEndView) {
    StartRun();
    GrowTo(3);
    Touch(Thing("EndLine"));
    Frames(1);
    EXPECT_EQ(Live(), Camera(5));
    // Level 3 runs on camera 4, the one just before the end view, so the swap to 5 hides it.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, false, true}));
}

TEST_F(FollowCamTest, AnEndLineAtLevelOneLeavesItsRunViewBesideTheEndView) {
    StartRun();
    Touch(Thing("EndLine"));
    Frames(1);
    EXPECT_EQ(Live(), Camera(5));
    // The swap to 5 hides camera 4, not the level-one view, so camera 2 stays on and the end view
    // still wins.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, true, false, false, true}));
}

TEST_F(FollowCamTest, AResetOrTheNextStageBringsTheTitleViewBackAndLeavesCameraZero) {
    StartRun();
    GrowTo(2);
    Touch(Thing("EndLine"));  // the end view beside the level-2 run view
    ASSERT_EQ(Shown(), (std::vector<bool>{true, false, false, true, false, true}));
    // Camera 0 is switched off before the reset and on before the next stage, so the two checks
    // together show that neither signal touches it.
    camSet->Child(0)->SetActive(false);
    events->resetStage.Raise();
    Frames(1);
    EXPECT_EQ(Live(), Camera(1));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false, false, false, false}));

    StartRun();
    cam->SwapCamera(3);
    camSet->Child(0)->SetActive(true);
    events->nextStage.Raise();
    // No frame runs after the signal, so the children must already be switched when Raise returns.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false, false, false}));
}

TEST_F(FollowCamTest, ASwapOutsideTheCamerasIsRefused) {
    const std::vector<bool> before = Shown();
    const int warnings = log_.Count(engine::LogLevel::Warning);
    cam->SwapCamera(0);
    // Six cameras end at index 5, so 6 is one past the last. Each refused swap adds one warning
    // and leaves the children alone.
    cam->SwapCamera(6);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(log_.Count(engine::LogLevel::Warning), warnings + 2);
}

TEST_F(FollowCamTest, TheAimAndBodyStagesAreTheCameraItselfWhenItLooksOrFollows) {
    engine::VirtualCamera* vcam = Camera(2);
    // With neither target set there is no aim or body stage to return; setting lookAt and follow
    // makes the camera stand for both.
    EXPECT_EQ(cam->GetAim(vcam), nullptr);
    EXPECT_EQ(cam->GetBody(vcam), nullptr);
    vcam->lookAt = playerObject;
    vcam->follow = playerObject;
    EXPECT_EQ(cam->GetAim(vcam), vcam);
    EXPECT_EQ(cam->GetBody(vcam), vcam);
    EXPECT_EQ(cam->GetAim(nullptr), nullptr);
}

}  // namespace
}  // namespace run_test
