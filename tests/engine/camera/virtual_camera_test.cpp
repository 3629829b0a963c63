/*
 * Checks how a virtual camera places itself from its follow and lookAt targets, how damping delays
 * it, and which references survive a template copy. The rig's brain is created before the targets,
 * so the tests also show that cameras are placed after the per-frame moment in which targets move.
 * Results are read from the shot itself or from the brain's view, which matches the live shot.
 */
#include "camera_rig.hpp"
#include "engine/camera/camera_types.hpp"

namespace engine {
namespace {

// Runs forward in its per-frame moment, before any camera is placed.
class Runner : public Behaviour {
  public:
    float speed = 6;

  protected:
    // At 6 units a second and 1/60 s per frame this moves 0.1 a frame, so 30 frames take the
    // player from z 20 to 23.
    void OnFrame() override { Object().Translate({0, 0, speed * Time::Delta()}, Space::World); }
};

TEST(VirtualCamera, FollowsAtItsOffsetAndLooksAtItsTargetWithinTheSameFrame) {
    CameraRig rig;
    SceneObject* player = rig.e.CreateObject("Player");
    player->SetPosition({3, 0, 20});
    VirtualCamera& shot = rig.AddShot("Chase", 10);
    shot.follow = player;
    shot.lookAt = player;
    shot.followOffset = {0, 2, -10};
    // Added after the brain, so the runner moves before the brain would in frame order.
    player->AddComponent<Runner>();

    rig.e.RunFrames(30, kFrame);

    // Built from the player's position after the last frame: a camera one frame behind would be
    // 0.1 off, far beyond the tolerance. The expected view direction is the offset reversed, (0,
    // -2, 10).
    const Vec3 expected = player->Position() + Vec3(0, 2, -10);
    EXPECT_NEAR(glm::distance(rig.View().Position(), expected), 0.0f, 1e-4f);
    EXPECT_NEAR(player->Position().z, 23, 1e-3f) << "the runner moved";
    ExpectSameRotation(rig.View().Rotation(), LookRotation(Vec3(0, -2, 10)));
}

TEST(VirtualCamera, DampingClosesNinetyNinePercentOfAJumpInTheDampingTime) {
    CameraRig rig;
    SceneObject* player = rig.e.CreateObject("Player");
    player->SetPosition({0, 0, 0});
    // The start is far from the follow position, so the first step shows whether the camera snaps
    // there or drifts in with damping.
    VirtualCamera& shot = rig.AddShot("Chase", 10, {40, 40, 40});
    shot.follow = player;
    shot.followOffset = {0, 0, -10};
    shot.followDamping = {0, 0, 1};
    rig.e.Step(kFrame);
    EXPECT_EQ(shot.Object().Position(), Vec3(0, 0, -10)) << "activation snaps";

    player->SetPosition({5, 0, 100});
    // The goal on z jumps from -10 to 90. One damping time later 1% of those 100 units is left,
    // which puts the camera at about 89.
    rig.e.RunFrames(60, kFrame);

    const Vec3 at = shot.Object().Position();
    EXPECT_FLOAT_EQ(at.x, 5) << "no damping on x";
    EXPECT_NEAR(90 - at.z, 1.0f, 0.01f) << "1% of the 100 m jump left after 1 s";
    EXPECT_EQ(rig.View().Position(), at);
}

TEST(VirtualCamera, TemplateCopyKeepsFieldsAndFollowsTargetsInsideTheCopy) {
    RegisterCameraTypes();
    CameraRig rig;
    SceneObject* beacon = rig.e.CreateObject("Beacon");
    SceneObject* rigTemplate = rig.e.CreateObject("ChaseRig");
    rigTemplate->SetActive(false);
    // The target lies inside the template and the beacon outside it. The copy must follow its own
    // Target but keep looking at the same beacon.
    SceneObject* target = rig.e.CreateObject("Target", rigTemplate);
    auto* shot = rig.e.CreateObject("Cam", rigTemplate)->AddComponent<VirtualCamera>();
    shot->priority = 42;
    shot->blendTime = 0.75f;
    shot->follow = target;
    shot->lookAt = beacon;
    shot->followOffset = {1, 2, 3};
    shot->followDamping = {0.1f, 0.2f, 0.3f};
    shot->aimDamping = 0.4f;

    SceneObject* copy = rig.e.Instantiate(*rigTemplate);
    auto* copied = copy->Find("Cam")->GetComponent<VirtualCamera>();
    // Copying the brain's object shows that CameraBrain can be copied too.
    SceneObject* brainCopy = rig.e.Instantiate(rig.brain->Object());

    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->priority, 42);
    EXPECT_EQ(copied->blendTime, 0.75f);
    EXPECT_EQ(copied->follow.Get(), copy->Find("Target"));
    EXPECT_EQ(copied->lookAt.Get(), beacon);
    EXPECT_EQ(copied->followOffset, Vec3(1, 2, 3));
    EXPECT_EQ(copied->followDamping, Vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(copied->aimDamping, 0.4f);
    EXPECT_NE(brainCopy->GetComponent<CameraBrain>(), nullptr);
}

}  // namespace
}  // namespace engine
