// The event hub: its five signals, the one-second guard shared by the next-stage and retry
// entry points, the title screen's return, the fresh stage's fog and shadows, and the reload.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/render_settings.hpp"
#include "tests/game/stage/stage_fixture.hpp"

namespace stage_test {
namespace {

using ::testing::ElementsAre;

// What each signal of the hub has heard, in order.
struct SignalLog {
    // All five listeners append to this one list, so it also shows the order between different
    // signals.
    std::vector<std::string> raised;
    // The listeners hold a pointer to this object and are not removed, so it must stay in place
    // and outlive any later raise of the hub.
    void Listen(EventManager& hub) {
        hub.startMove.Add([this] { raised.push_back("startMove"); });
        hub.giantLevel.Add([this] { raised.push_back("giantLevel"); });
        hub.resetStage.Add([this] { raised.push_back("resetStage"); });
        hub.nextStage.Add([this] { raised.push_back("nextStage"); });
        hub.parentDeath.Add([this] { raised.push_back("parentDeath"); });
    }
};

// Covers the three operations that go straight to their signal. Listening starts after the first
// frame, so only raises made by the test are recorded.
TEST_F(StageTest, EachRaiseOperationRaisesItsOwnSignalOnly) {
    Launch();
    Frames(1);
    SignalLog signals;
    signals.Listen(hub());
    hub().OnStartMove();
    hub().OnEventGiantLevel();
    hub().OnParentDeath();
    EXPECT_THAT(signals.raised, ElementsAre("startMove", "giantLevel", "parentDeath"));
}

TEST_F(StageTest, TheGuardLetsOneRequestThroughPerSecondOfGameTime) {
    Launch();
    Frames(1);
    SignalLog signals;
    signals.Listen(hub());

    hub().NextStage();
    // Falls in the same frame as the first request and is dropped, so the list still holds one
    // entry.
    hub().NextStage();
    EXPECT_THAT(signals.raised, ElementsAre("nextStage"));
    EXPECT_TRUE(hub().isClick);

    Frames(kGuardFrames - 1);
    // Comes after 59 of the 60 frames and is dropped too, because both entry points share the
    // guard. The refused call does not restart it: one more frame is enough to open it.
    hub().ResetStage();
    EXPECT_THAT(signals.raised, ElementsAre("nextStage")) << "a retry within the second";

    Frames(1);
    EXPECT_FALSE(hub().isClick);
    hub().ResetStage();
    EXPECT_THAT(signals.raised, ElementsAre("nextStage", "resetStage"));
}

TEST_F(StageTest, TheGuardRunsOnScaledTime) {
    Launch();
    Frames(1);
    engine::Time::SetScale(0.5f);
    Frames(1);
    hub().ResetStage();
    // At half speed 60 frames make only half a second of game time, so the guard lasts 120 frames:
    // it is still closed after 119 and opens with the next one.
    Frames(2 * kGuardFrames - 1);
    EXPECT_TRUE(hub().isClick);
    Frames(1);
    EXPECT_FALSE(hub().isClick);
}

TEST_F(StageTest, AResetBringsTheTitleBackAtOnceAndItsTouchWatchOneSecondLater) {
    StageSceneOptions options;
    // The fixture leaves the title out by default, and title() needs one in the scene.
    options.title = true;
    Launch(options);
    Frames(1);
    // As during a run: the title hidden and not watching.
    title().SetEnabled(false);
    for (auto& element : title().titleUI) element->SetActive(false);
    title().tutorialImgae->SetActive(false);

    bool titleShownAtRaise = false;
    // Reads the title from inside the raise, since a check after the call could not tell whether
    // it came back before or after the listeners.
    hub().resetStage.Add([&] { titleShownAtRaise = title().titleUI[0]->ActiveSelf(); });
    hub().ResetStage();

    EXPECT_TRUE(titleShownAtRaise) << "the title is back before the listeners run";
    EXPECT_TRUE(title().titleUI[1]->ActiveSelf());
    EXPECT_TRUE(title().tutorialImgae->ActiveSelf());
    Frames(kGuardFrames - 1);
    // The title is visible by now but its component stays disabled for as long as the guard is
    // closed, 59 frames here; both end with the 60th.
    EXPECT_FALSE(title().Enabled());
    Frames(1);
    EXPECT_TRUE(title().Enabled());
}

TEST_F(StageTest, AResetRestoresTheFreshStagesShadowsAndFogAfterItsListeners) {
    Launch();
    engine::RenderSettings& render = engine_.GetService<engine::RenderSettings>();
    // Switched off before the first frame, so that fog found on afterwards must come from the hub.
    render.fog = false;
    Frames(1);
    EXPECT_TRUE(render.fog) << "switched on before the hub's first frame";

    // A listener that leaves run values behind, as the camera and the growths do.
    hub().nextStage.Add([&] {
        render.shadowDistance = 1000;
        render.fogDensity = 0;
    });
    hub().NextStage();
    // No frame passes between the request and this check, so the values are restored within the
    // call itself, after the listener has overwritten them.
    EXPECT_EQ(render.shadowDistance, EventManager::kStageShadowDistance);
    EXPECT_EQ(render.fogDensity, EventManager::kStageFogDensity);
    // Pins the numbers as well, since the two checks above would hold for any value of the
    // constants.
    EXPECT_EQ(EventManager::kStageShadowDistance, 30.0f);
    EXPECT_EQ(EventManager::kStageFogDensity, 0.0005f);
}

TEST_F(StageTest, ALaterHubReplacesTheRegisteredOne) {
    EventManager* later = nullptr;
    StageSceneOptions options;
    // The fixture builds extra objects last, so this hub comes after the one on Managers.
    options.extra = [&](Maker& make) { later = make.With<EventManager>("SecondHub"); };
    Launch(options);
    EXPECT_EQ(EventManager::instance.Get(), later);
}

TEST_F(StageTest, ReloadingDeletesEveryStoredKeyAndStartsAgainFromSceneZero) {
    // This scene builds nothing, so no hub exists once it is active, and the instance must be
    // empty by then.
    engine_.AddScene("boot", [](engine::Scene&) { return true; });
    Store().SetInt("StageLevel", 14);
    Store().SetInt("StatueNum", 2);
    Store().SetInt("IsSound", 1);
    Store().SetString("retentionStamp", "2024-03-05");
    Launch();
    Frames(1);

    hub().ReLoadScene();
    // The keys are gone as soon as the call returns, while the change of scene is seen only after
    // another frame.
    EXPECT_FALSE(Store().HasKey("StageLevel"));
    EXPECT_FALSE(Store().HasKey("StatueNum"));
    EXPECT_FALSE(Store().HasKey("IsSound"));
    EXPECT_FALSE(Store().HasKey("retentionStamp"));

    Frames(1);
    EXPECT_EQ(engine_.ActiveScene().Name(), "boot");
    EXPECT_FALSE(EventManager::instance);
}

}  // namespace
}  // namespace stage_test
