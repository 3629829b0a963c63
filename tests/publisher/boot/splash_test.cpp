/*
 * Runs the splash scene frame by frame and compares what it shows with a schedule worked out from
 * the step number alone. Two steps carry that schedule: the one in which the logo's fade-out is
 * complete, when the next scene may take over and the canvas begins to fade, and the one 40 steps
 * later, when the canvas is gone. The tests follow the logo, the hand-over under several load
 * times, the objects that outlive a switch, and scenes with a part missing. Boot has to come first
 * in each test, since the objects are looked up in the scene it loads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/easing.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "publisher/boot/async_scene_transfer.hpp"
#include "publisher/boot/don_destroy_obj.hpp"
#include "publisher/boot/kestavo_splash.hpp"
#include "tests/publisher/boot/boot_fixture.hpp"

namespace Kestavo::testing {
namespace {

using engine::LogLevel;
using ::testing::ElementsAre;

// What the logo's alpha should read after the step at `t` seconds into the timeline. The
// fades name no easing, so they take the tween service's default, OutQuad.
double ExpectedLogoAlpha(double t) {
    // The easing input is the share of the 0.66 s fade that has passed. At t = 0.58 the fade-in is
    // (0.58 - 0.25) / 0.66 = 0.5 of the way, and OutQuad, 1 - (1 - x) * (1 - x), gives 0.75.
    auto eased = [](double from, double t) {
        return engine::Evaluate(engine::Ease::OutQuad, float((t - from) / 0.66));
    };
    // The limits add up from the parts: 0.25 s wait, 0.66 s fade-in to 0.91, 1 s hold to 1.91,
    // 0.66 s fade-out to 2.57. Neighbouring branches agree at each limit, so it does not matter
    // which one a frame on the limit falls into.
    if (t < 0.25) return 0;
    if (t < 0.91) return eased(0.25, t);
    if (t < 1.91) return 1;
    if (t < 2.57) return 1 - eased(1.91, t);
    return 0;
}

// The canvas fade starts in the step in which the logo's fade-out completed.
double ExpectedCanvasAlpha(int step, int fadeOutDone) {
    // No fade time has passed yet in the step that starts the fade, so alpha is still 1 there.
    // Twenty steps later 20 / 60 / 0.66 is about 0.505, which leaves an alpha of about 0.245.
    if (step <= fadeOutDone) return 1;
    return 1 - engine::Evaluate(engine::Ease::OutQuad, float((step - fadeOutDone) * kFrame / 0.66));
}

std::vector<std::string> RootNames(const engine::Scene& scene) {
    std::vector<std::string> names;
    for (const engine::SceneObject* root : scene.Roots()) {
        if (!root->IsDestroyed()) names.push_back(root->Name());
    }
    return names;
}

// Step 156: the first at or after 2.57 s.
const int kFadeOutDone = FirstStepAt(2.57);
// Has to stand after kFadeOutDone, because variables at namespace scope are initialised in the
// order they are written. 156 + 40 gives step 196.
const int kCanvasGone = kFadeOutDone + 40;  // 0.66 s is 39.6 frames

TEST_F(BootTest, TheLogoWaitsFadesInHoldsAndFadesOutToTheFrame) {
    Boot(0);
    engine::Ref<engine::Image> logo =
        e.FindObject("/SplashCanvas/Logo")->GetComponent<engine::Image>();
    logo->color = {0.2f, 0.4f, 0.6f, 1};  // whatever the scene says, the logo starts white, unseen
    // Stops one step short of kCanvasGone, the step in which the canvas goes and takes the logo
    // with it. The loop runs past the scene switch at step 156, so it also shows that the logo
    // outlives the boot scene.
    for (int step = 1; step < kCanvasGone; ++step) {
        e.Step(kFrame);
        const double t = (step - 1) * double(kFrame);
        ASSERT_TRUE(logo);
        EXPECT_NEAR(logo->color.w, ExpectedLogoAlpha(t), 1e-4) << "step " << step << ", t " << t;
        EXPECT_EQ(logo->color.x, 1);
        EXPECT_EQ(logo->color.y, 1);
        EXPECT_EQ(logo->color.z, 1);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

// Load times: done before the splash ends, done during the canvas fade, done after the canvas
// has gone.
class HandOverTest : public BootTest, public ::testing::WithParamInterface<double> {};

TEST_P(HandOverTest, TheSwitchWaitsForTheLogoAndTheLoadWhileTheCanvasFadesFromTheLogoOn) {
    const double loadSeconds = GetParam();
    Boot(loadSeconds);
    // Both conditions must hold, so the later one decides: a 1 s load is done at step 61 and waits
    // until 156, while a 2.9 s load is done at step 175 and switches then.
    const int switchStep = std::max(kFadeOutDone, FirstStepAt(loadSeconds));
    engine::Ref<engine::CanvasGroup> group =
        e.FindObject("/SplashCanvas")->GetComponent<engine::CanvasGroup>();
    engine::Ref<AsyncSceneTransfer> transfer =
        e.FindObject("/SceneTransfer")->GetComponent<AsyncSceneTransfer>();
    // The canvas has to be out of the boot scene before the switch, which would otherwise destroy
    // it in the middle of its fade.
    ASSERT_EQ(group->Object().OwnerScene(), &e.SurvivingScene());

    for (int step = 1; step <= std::max(switchStep, kCanvasGone) + 5; ++step) {
        e.Step(kFrame);
        SCOPED_TRACE(::testing::Message() << "step " << step);
        const bool switched = step >= switchStep;
        ASSERT_EQ(e.ActiveScene().Name(), switched ? "game" : "boot");
        EXPECT_EQ(e.FindObject("/Game Camera") != nullptr, switched);
        // The transfer belongs to the boot scene and goes with it. Until then its permission to
        // activate follows the logo alone: with a 5 s load it is given from step 156 on, though
        // the game arrives only at step 301.
        if (!switched) {
            ASSERT_TRUE(transfer);
            EXPECT_EQ(transfer->AsyncOp().AllowsActivation(), step >= kFadeOutDone);
        }
        if (step < kCanvasGone) {
            ASSERT_TRUE(group);
            EXPECT_NEAR(group->alpha, ExpectedCanvasAlpha(step, kFadeOutDone), 1e-4);
        } else {
            EXPECT_FALSE(group);
            EXPECT_EQ(e.FindObject("/SplashCanvas"), nullptr);
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// 0.0 and 1.0 switch at step 156, 2.9 at step 175 while the canvas is fading, and 5.0 at step 301,
// 105 steps after the canvas has gone.
INSTANTIATE_TEST_SUITE_P(LoadSeconds, HandOverTest, ::testing::Values(0.0, 1.0, 2.9, 5.0));

TEST_F(BootTest, OnlyMarkedObjectsSurviveAndAReloadKeepsOneOfEachManager) {
    Boot(0);
    engine::Ref<engine::SceneObject> publisher = e.FindObject("/Publisher");
    // One step past the switch: the game scene is active, and the canvas has faded for a single
    // step, so it still counts among the survivors.
    e.RunFrames(kFadeOutDone + 1, kFrame);
    EXPECT_THAT(RootNames(e.ActiveScene()), ElementsAre("Game Camera", "HUD"));
    EXPECT_THAT(RootNames(e.SurvivingScene()),
                ElementsAre("Publisher", "Remote Settings", "Analytics", "SplashCanvas"));
    e.RunFrames(kCanvasGone, kFrame);
    EXPECT_THAT(RootNames(e.SurvivingScene()),
                ElementsAre("Publisher", "Remote Settings", "Analytics"));
    ASSERT_TRUE(publisher);
    EXPECT_NE(publisher->GetComponent<DonDestroyObj>(), nullptr);
    EXPECT_TRUE(publisher->ActiveInHierarchy());
    // The first managers are remembered for the comparison after the reload. A count of one would
    // not tell whether the first or the second instance stayed.
    engine::Ref<AdsManager> ads = AdsManager::instance;
    engine::Ref<EventsManager> events = EventsManager::instance;
    ASSERT_TRUE(ads);
    ASSERT_TRUE(events);

    // Scene 0 again: the splash runs once more; its managers find the first ones in place and
    // remove themselves, so one of each goes on.
    ASSERT_TRUE(e.LoadScene(0));
    // The splash timeline starts over with the reload: 155 steps leave the boot scene active and
    // the 156th switches, as in the first run.
    e.RunFrames(kFadeOutDone - 1, kFrame);
    EXPECT_EQ(e.ActiveScene().Name(), "boot");
    e.Step(kFrame);
    EXPECT_EQ(e.ActiveScene().Name(), "game");
    e.RunFrames(kCanvasGone, kFrame);
    std::vector<AdsManager*> adsManagers;
    std::vector<EventsManager*> eventsManagers;
    e.SurvivingScene().FindComponents(adsManagers);
    e.SurvivingScene().FindComponents(eventsManagers);
    EXPECT_EQ(adsManagers.size(), 1u);
    EXPECT_EQ(eventsManagers.size(), 1u);
    EXPECT_EQ(AdsManager::instance, ads);
    EXPECT_EQ(EventsManager::instance, events);
    EXPECT_EQ(e.SurvivingScene().Roots().front(), publisher.Get());
}

// Splash scenes with a piece missing: each says what is wrong, and the game still starts
// where it can.
struct SplashFault {
    // Also becomes the test's name suffix through the lambda in the instantiation, so it must be
    // unique and made of letters, digits or underscores.
    std::string what;
    std::string scene;
    std::string error;
    int switchStep;  // 0: the splash scene stays

    // GoogleTest finds this by argument-dependent lookup and prints the fault's name instead of
    // the bytes of the struct.
    friend void PrintTo(const SplashFault& fault, std::ostream* out) { *out << fault.what; }
};

std::string TransferTo(const std::string& fields) {
    return R"({"name": "SceneTransfer", "components": [{"type": "AsyncSceneTransfer", "fields": )" +
           fields + "}]}";
}

// Each optional part brings its own leading comma, so any mix of the two flags gives valid JSON.
std::string SplashCanvas(bool withGroup, bool withImage) {
    return std::string(R"({"name": "SplashCanvas", "components": [{"type": "Canvas"})") +
           (withGroup ? R"(, {"type": "CanvasGroup"})" : "") +
           R"(], "children": [{"name": "Logo", "components": [{"type": "RectTransform"})" +
           (withImage ? R"(, {"type": "Image"})" : "") + R"(, {"type": "KestavoSplash"}]}]})";
}

std::string SceneOf(const std::vector<std::string>& objects) {
    std::string list;
    for (const std::string& o : objects) list += (list.empty() ? "" : ", ") + o;
    return R"({"objects": [)" + list + "]}";
}

const std::string kToGame = TransferTo(R"({"sceneName": "game"})");

class SplashFaultTest : public BootTest, public ::testing::WithParamInterface<SplashFault> {};

TEST_P(SplashFaultTest, TheFaultIsNamedAndTheHandOverGoesAheadWhereItCan) {
    const SplashFault& fault = GetParam();
    Boot(0, temp.Write("splash.json", fault.scene));
    e.Step(kFrame);  // the splash complains at creation, the transfer in its first frame
    EXPECT_TRUE(log.Contains(LogLevel::Error, fault.error))
        << ::testing::PrintToString(log.Texts(LogLevel::Error));
    int switchedAt = 0;
    engine::Ref<engine::SceneObject> canvas = e.FindObject("/SplashCanvas");
    ASSERT_TRUE(canvas);
    // Runs on to frame 256, one second past the end of the canvas, so that a late switch would
    // show in the cases that expect none.
    while (e.clock().frame < kCanvasGone + 60) {
        e.Step(kFrame);
        if (!switchedAt && e.ActiveScene().Name() == "game") switchedAt = int(e.clock().frame);
    }
    EXPECT_EQ(switchedAt, fault.switchStep);
    // Faded and destroyed, or (without a canvas group) gone with the splash scene.
    EXPECT_FALSE(canvas);
}

// A missing group or image leaves the switch at step 156, so the timing does not depend on having
// something to fade. Without a usable target the splash scene stays, yet its canvas still fades
// and is destroyed.
INSTANTIATE_TEST_SUITE_P(
    Splash, SplashFaultTest,
    ::testing::Values(
        SplashFault{"NoAsyncSceneTransfer", SceneOf({SplashCanvas(true, true)}),
                    "KestavoSplash on /SplashCanvas/Logo: no AsyncSceneTransfer in scene "
                    "\"boot\"; the splash will not hand over to another scene",
                    0},
        SplashFault{"NoCanvasGroup", SceneOf({kToGame, SplashCanvas(false, true)}),
                    "KestavoSplash on /SplashCanvas/Logo: no CanvasGroup on this object or above "
                    "it; the splash canvas will neither fade nor survive the scene switch",
                    kFadeOutDone},
        SplashFault{"NoImage", SceneOf({kToGame, SplashCanvas(true, false)}),
                    "KestavoSplash on /SplashCanvas/Logo: no Image on this object; there is no "
                    "logo to fade",
                    kFadeOutDone},
        SplashFault{"EmptySceneName", SceneOf({TransferTo("{}"), SplashCanvas(true, true)}),
                    "AsyncSceneTransfer on /SceneTransfer: sceneName is empty; no scene will "
                    "follow this one",
                    0},
        SplashFault{"UnknownSceneName",
                    SceneOf({TransferTo(R"({"sceneName": "nowhere"})"), SplashCanvas(true, true)}),
                    "no scene named \"nowhere\" in the scene list", 0}),
    [](const ::testing::TestParamInfo<SplashFault>& info) { return info.param.what; });

}  // namespace
}  // namespace Kestavo::testing
