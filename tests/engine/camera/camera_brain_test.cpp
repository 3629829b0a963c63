/*
 * Checks how the brain on the main camera chooses the live virtual camera and moves the view to
 * it. Each test builds a CameraRig, adds or changes shots, steps the engine and then reads the
 * brain's state and the view's transform, so a change is judged after a frame has run. The tests
 * cover priority and ties, blends in scaled time, falling back when the live camera goes, and
 * cutting when there is no camera to blend from.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "camera_rig.hpp"
#include "engine/math/easing.hpp"

namespace engine {
namespace {

TEST(CameraBrain, ShowsTheHighestPriorityAndAmongEqualsTheLastActivated) {
    struct Shot {
        const char* name;
        int priority;
    };
    struct Case {
        std::vector<Shot> shots;  // activated in this order
        const char* reactivated;  // then switched off and on again ("" for none)
        const char* live;
    };
    // In the third case switching A off and on makes it the latest of two equals, so it wins over
    // B. In the fourth C is the latest, but its 5 loses to 10, which leaves the tie between A and
    // B to B.
    const std::vector<Case> cases = {
        {{{"A", 10}, {"B", 30}, {"C", 20}}, "", "B"},
        {{{"A", 10}, {"B", 10}}, "", "B"},
        {{{"A", 10}, {"B", 10}}, "A", "A"},
        {{{"A", 10}, {"B", 10}, {"C", 5}}, "C", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "live " << c.live << ", reactivated " << c.reactivated);
        CameraRig rig;
        float x = 0;
        // Each shot stands 10 further along x (10, 20, 30), so the view's position alone tells
        // which one it shows. The default blend time of 0 puts the view there at once.
        for (const Shot& shot : c.shots) rig.AddShot(shot.name, shot.priority, {x += 10, 0, 0});
        rig.e.Step(kFrame);
        if (SceneObject* again = rig.e.FindObject(c.reactivated)) {
            again->SetActive(false);
            again->SetActive(true);
        }
        rig.e.Step(kFrame);
        EXPECT_EQ(rig.LiveName(), c.live);
        EXPECT_EQ(rig.View().Position(), rig.e.FindObject(c.live)->Position());
    }
}

TEST(CameraBrain, ARaisedPriorityTakesOverInTheNextFrame) {
    CameraRig rig;
    rig.AddShot("A", 10);
    VirtualCamera& b = rig.AddShot("B", 5);
    rig.e.Step(kFrame);
    EXPECT_EQ(rig.LiveName(), "A");
    b.priority = 11;
    rig.e.Step(kFrame);
    EXPECT_EQ(rig.LiveName(), "B");
}

// From a shot facing forward to one turned by -90 degrees yaw, written as 270 so that a blend
// going the long way round would face backwards halfway; half a second of scaled time.
TEST(CameraBrain, BlendsOverTheNewCamerasBlendTimeThenSitsExactlyOnIt) {
    struct Case {
        float timeScale;
        int framesToBlend;
    };
    // Half a second is 30 frames of 1/60 s at scale 1; at scale 2 each frame counts double, so 15
    // are enough, and at 0.5 it takes 60.
    for (const Case& c : {Case{1, 30}, Case{2, 15}, Case{0.5f, 60}}) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale);
        CameraRig rig;
        const VirtualCamera& a = rig.AddShot("A", 10, {0, 0, 0}, 0);
        rig.e.Step(kFrame);
        ASSERT_EQ(rig.brain->LiveCamera(), &a);
        EXPECT_FALSE(rig.brain->IsBlending()) << "the first camera is cut to";

        Time::SetScale(c.timeScale);
        const VirtualCamera& b = rig.AddShot("B", 20, {10, 4, 0}, 270, 0.5f);
        rig.e.Step(kFrame);
        EXPECT_EQ(rig.brain->LiveCamera(), &b);
        EXPECT_TRUE(rig.brain->IsBlending());
        // The frame in which B takes over only starts the blend: progress is 0 and the view is
        // still at A. The frames counted below come after this one.
        EXPECT_EQ(rig.brain->BlendProgress(), 0);
        EXPECT_EQ(rig.View().Position(), Vec3(0, 0, 0));

        // The view eases in and out: a quarter of the time in it has covered less than a
        // quarter of the way, at half time half of it.
        EXPECT_LT(Evaluate(Ease::InOutSine, 0.25f), 0.25f);
        EXPECT_NEAR(Evaluate(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
        int done = 0;
        // The division drops fractions, 15 / 4 being 3 and 15 / 2 being 7, so the expected share
        // is worked out from the whole frame number and not taken as a quarter or a half.
        for (const int at : {c.framesToBlend / 4, c.framesToBlend / 2}) {
            rig.e.RunFrames(at - done, kFrame);
            done = at;
            const float share = float(at) / float(c.framesToBlend);
            const float eased = Evaluate(Ease::InOutSine, share);
            EXPECT_NEAR(rig.brain->BlendProgress(), share, 1e-4f);
            EXPECT_NEAR(glm::distance(rig.View().Position(), eased * Vec3(10, 4, 0)), 0.0f, 1e-3f);
            // At half time the yaw must be -45 degrees; going the long way from 0 to 270 it would
            // be 135.
            ExpectSameRotation(rig.View().Rotation(), EulerToQuat({0, -90 * eased, 0}), 1e-3f);
        }
        const int partway = done;

        // Stops one frame short of the end: with 30 frames and 15 done, 14 more make 29, still
        // blending, and the next step finishes it.
        rig.e.RunFrames(c.framesToBlend - partway - 1, kFrame);
        EXPECT_TRUE(rig.brain->IsBlending());
        rig.e.Step(kFrame);
        EXPECT_FALSE(rig.brain->IsBlending());
        EXPECT_EQ(rig.brain->BlendProgress(), 1);
        // Compared exactly, without the tolerance used during the blend: at the end the view has
        // the camera's own transform, with no rounding left over from easing.
        EXPECT_EQ(rig.View().Position(), b.Object().Position());
        EXPECT_EQ(rig.View().Rotation(), b.Object().Rotation());
    }
}

TEST(CameraBrain, DoesNotBlendWhilePaused) {
    CameraRig rig;
    rig.AddShot("A", 10);
    rig.e.Step(kFrame);
    Time::SetScale(0);
    rig.AddShot("B", 20, {10, 0, 0}, 0, 0.5f);
    // B becomes live at once, but at scale 0 no scaled time passes, so even 100 frames leave the
    // blend at its start and the view at A.
    rig.e.RunFrames(100, kFrame);
    EXPECT_EQ(rig.LiveName(), "B");
    EXPECT_EQ(rig.brain->BlendProgress(), 0);
    EXPECT_EQ(rig.View().Position(), Vec3(0, 0, 0));
}

TEST(CameraBrain, FallsBackToTheNextCameraWhenTheLiveOneGoes) {
    CameraRig rig;
    const std::vector<std::pair<const char*, std::function<void(VirtualCamera&)>>> goes = {
        {"object deactivated", [](VirtualCamera& c) { c.Object().SetActive(false); }},
        {"component disabled", [](VirtualCamera& c) { c.SetEnabled(false); }},
        {"object destroyed", [&](VirtualCamera& c) { rig.e.Destroy(&c.Object()); }},
        {"component destroyed", [&](VirtualCamera& c) { rig.e.Destroy(&c); }},
    };
    const VirtualCamera& fallback = rig.AddShot("Fallback", 10, {1, 2, 3});
    for (const auto& [name, go] : goes) {
        SCOPED_TRACE(name);
        VirtualCamera& top = rig.AddShot(name, 20, {50, 0, 0}, 90);
        rig.e.Step(kFrame);
        ASSERT_EQ(rig.brain->LiveCamera(), &top);
        // The two destroying cases end the life of the camera, so top must not be used after this
        // call.
        go(top);
        rig.e.Step(kFrame);
        EXPECT_EQ(rig.brain->LiveCamera(), &fallback);
        EXPECT_EQ(rig.View().Position(), Vec3(1, 2, 3));
    }
}

TEST(CameraBrain, WithNoCameraLeftStaysAndAfterReenablingCutsToTheNextOne) {
    CameraRig rig;
    VirtualCamera& a = rig.AddShot("A", 10, {1, 0, 0});
    rig.e.Step(kFrame);
    a.Object().SetActive(false);
    rig.e.Step(kFrame);
    EXPECT_EQ(rig.brain->LiveCamera(), nullptr);
    EXPECT_EQ(rig.View().Position(), Vec3(1, 0, 0));

    rig.brain->SetEnabled(false);
    rig.brain->SetEnabled(true);
    // The 2 s blend time tells a cut from a blend: a blend would leave the view at (1, 0, 0) in
    // its first frame, while a cut has it at (9, 0, 0) already.
    rig.AddShot("B", 10, {9, 0, 0}, 0, 2.0f);
    rig.e.Step(kFrame);
    EXPECT_FALSE(rig.brain->IsBlending());
    EXPECT_EQ(rig.View().Position(), Vec3(9, 0, 0));
}

}  // namespace
}  // namespace engine
