// The title screen: the first touch in the lower half starts the run, at most once until the
// event hub brings the title back and re-enables the watch a second later; the attempt event;
// the start-up checks for a ready interstitial that decide whether the fever button is offered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/pointer.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "game/run/player_controller.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "tests/game/stage/stage_fixture.hpp"

namespace stage_test {
namespace {

using ::testing::ElementsAre;

using game_test::kScreenHeight;
using game_test::kScreenWidth;
// Frames from the first frame to the tenth and last readiness check, 30 s later.
constexpr int kLastCheckFrame = 1 + 30 * 60;

// The game scene with its title screen and the publisher's ads and analytics around it,
// over recording doubles of their SDKs.
class TutorialTest : public StageTest {
  protected:
    // The ads_ and analytics_ initialisers run before this body although they are declared further
    // down. The doubles are therefore installed before the files and the device are set up, and
    // long before the scene is launched.
    TutorialTest() {
        game_test::WriteAdsFiles(dir_);
        game_test::UseAdsFiles(engine_, dir_.Path());
        game_test::InstallOfflineDevice(engine_);
        Pointer();
    }

    // Builds the title scene with the publisher's managers and an ant. Without withHud there is no
    // UIManager in the scene, which is the situation the test of the reported managers relies on.
    void LaunchTitle(bool withHud = false) {
        StageSceneOptions options;
        options.title = true;
        options.extra = [this, withHud](Maker& make) {
            engine::SceneObject* publisher = make.Object("Publisher");
            publisher->AddComponent<AdsManager>();
            publisher->AddComponent<EventsManager>();
            engine::SceneObject* ant = make.Object("Ant");
            auto* player = ant->AddComponent<PlayerController>();
            // The ant starts disabled, so an enabled PlayerController in Running() can be put down
            // to the start of the run.
            player->SetEnabled(false);
            make.Find<TutorialManager>()->plyaer = player;
            if (withHud) {
                engine::SceneObject* hud = make.Object("Hud");
                auto* ui = hud->AddComponent<UIManager>();
                ui->babySet = make.Object("BabyGauge", hud);
                // The gauge and the button start hidden; a test that finds one of them visible
                // knows that the run start switched it on.
                ui->babySet->SetActive(false);
                ui->feverBtn = make.Object("FeverButton", hud);
                ui->feverBtn->SetActive(false);
            }
        };
        Launch(options);
    }

    // A tap: one pressed frame at screen height y, then released.
    void Tap(float y) {
        // The press and the release are played back as the following frames run, so the two frames
        // are part of the tap. Heights count from the bottom of the screen: a small y is a touch
        // in the lower half.
        pointer_.Press({kScreenWidth / 2, y});
        pointer_.Release();
        Frames(2);
    }
    // True only when each sign of a started run is present: the watch is disabled, both title
    // elements and the tutorial image are hidden, and the ant is enabled. A false result means
    // that at least one sign is absent, not that the title is fully back.
    bool Running() {
        return !title().Enabled() && !title().titleUI[0]->ActiveSelf() &&
               !title().titleUI[1]->ActiveSelf() && !title().tutorialImgae->ActiveSelf() &&
               title().plyaer->Enabled();
    }
    // The stage numbers of the attempt events logged so far.
    std::vector<std::string> Attempts() {
        std::vector<std::string> stages;
        for (const engine::RecordedAnalyticsEvent& e : analytics_.events) {
            // Other events share the same recording, so they are filtered out by name. The first
            // parameter carries the stage text, for example "Stage 7".
            if (e.name == "Try") stages.push_back(e.parameters.at(0).Text());
        }
        return stages;
    }
    void SetAdReady(bool ready) {
        ads_.SetReady(engine::AdFormat::Interstitial, game_test::kInterstitialUnit, ready);
    }

    engine::RecordingAdMediation& ads_ =
        Install<engine::AdMediation, engine::RecordingAdMediation>();
    engine::RecordingAnalytics& analytics_ =
        Install<engine::Analytics, engine::RecordingAnalytics>();
};

struct TouchCase {
    float height;
    float y;
    bool starts;
};
void PrintTo(const TouchCase& c, std::ostream* out) {
    *out << "y " << c.y << " of " << c.height;
}

class TouchTest : public TutorialTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchTest, OnlyATouchBelowHalfTheScreenHeightStartsTheRun) {
    const TouchCase& c = GetParam();
    // The size is set before the launch so that the title works with this case's height from its
    // first frame.
    engine_.GetService<engine::Input>().SetScreenSize(kScreenWidth, c.height);
    LaunchTitle();
    Frames(2);
    int started = 0;
    // The listener counts how often the run start is announced, which Running() alone cannot tell:
    // it shows the state but not a second announcement.
    hub().startMove.Add([&] { ++started; });
    Tap(c.y);
    EXPECT_EQ(started, c.starts ? 1 : 0);
    EXPECT_EQ(Running(), c.starts);
    EXPECT_EQ(title().Enabled(), !c.starts);
}

// The comparison is strict: on a height of 1920 a touch at 960 does nothing and one at 959 starts
// the run. On the odd height 1081, 540 does not start it although the exact half is 540.5, while
// 539.5 does, which fits a half rounded down to 540.
INSTANTIATE_TEST_SUITE_P(Stage, TouchTest,
                         ::testing::Values(TouchCase{1920, 960, false}, TouchCase{1920, 959, true},
                                           TouchCase{1920, 1500, false}, TouchCase{1920, 0, true},
                                           TouchCase{1081, 540, false},
                                           TouchCase{1081, 539.5f, true}));

// The press is there in the very first frame and already starts the run. The one-second wait
// applies after a reset, not after a launch.
TEST_F(TutorialTest, TheTitleWaitsForATouchFromTheFirstFrame) {
    LaunchTitle();
    pointer_.Press({100, 100});
    Frames(1);
    EXPECT_TRUE(Running());
}

TEST_F(TutorialTest, FurtherTouchesDuringTheRunAreIgnored) {
    LaunchTitle();
    Frames(2);
    int started = 0;
    hub().startMove.Add([&] { ++started; });
    Tap(100);
    Tap(100);
    Tap(200);
    EXPECT_EQ(started, 1);
}

struct ResetTouchCase {
    int framesAfterReset;
    bool starts;
};
void PrintTo(const ResetTouchCase& c, std::ostream* out) {
    *out << "touch " << c.framesAfterReset << " frames after the reset";
}

class ResetTouchTest : public TutorialTest, public ::testing::WithParamInterface<ResetTouchCase> {};

// The case number is the frame, counted from the reset, in which the finger first touches. The
// first run is needed because a reset that brings the title back is what disables the watch for a
// second.
TEST_P(ResetTouchTest, AfterAResetTheFirstTouchIsIgnoredForOneSecond) {
    const ResetTouchCase& c = GetParam();
    LaunchTitle();
    Frames(2);
    Tap(100);
    ASSERT_TRUE(Running());

    hub().ResetStage();
    EXPECT_FALSE(Running());
    EXPECT_FALSE(title().plyaer->Enabled()) << "the ant stands still on the title";
    int started = 0;
    hub().startMove.Add([&] { ++started; });
    // Holding for one frame less places the press exactly on the wanted frame: for 30, there are
    // 29 idle frames and the press falls on the 30th.
    pointer_.Hold(c.framesAfterReset - 1);
    pointer_.Press({100, 100});  // and held from then on
    // The ten extra frames matter for the case at kGuardFrames. The finger goes down in the last
    // guarded frame and is still down when the watch is back, yet no run starts: a touch has to
    // begin after the guard.
    Frames(c.framesAfterReset + 10);
    EXPECT_EQ(started, c.starts ? 1 : 0);
}

// The last two cases are neighbouring frames and pin the end of the guard: a touch in frame
// kGuardFrames is ignored and one in the next frame starts the run.
INSTANTIATE_TEST_SUITE_P(Stage, ResetTouchTest,
                         ::testing::Values(ResetTouchCase{30, false},
                                           ResetTouchCase{kGuardFrames, false},
                                           ResetTouchCase{kGuardFrames + 1, true}));

TEST_F(TutorialTest, EachRunStartSendsOneAttemptEventWithTheStageNumber) {
    Store().SetInt("StageLevel", 6);
    Store().SetInt("FBStageLevel", 7);
    LaunchTitle();
    Frames(2);  // the analytics dependency check answers in the first frame
    // Clearing drops what the launch itself logged, so the list starts with the first run.
    analytics_.events.clear();

    Tap(100);
    // The second tap falls into the running stage and must not add an event; only one "Stage 7" is
    // expected after both.
    Tap(100);
    EXPECT_THAT(Attempts(), ElementsAre("Stage 7"));

    // A retry of the same stage, then the next stage.
    hub().ResetStage();
    Frames(kGuardFrames + 1);
    Tap(100);
    // The counter is advanced before the hub moves on, so the next run reports 8. The retry before
    // it left the counter alone and sent 7 again. The text follows FBStageLevel, not the layout
    // index, which is 6 at the start.
    stage().UpStageLevel();
    hub().NextStage();
    Frames(kGuardFrames + 1);
    Tap(100);
    EXPECT_THAT(Attempts(), ElementsAre("Stage 7", "Stage 7", "Stage 8"));
}

// Both frame counts are real frames, whatever the time scale. The second one runs from the moment
// the ad becomes ready to the frame in which isReady must turn true.
struct AdCheckCase {
    const char* what;
    float timeScale;
    int framesBeforeReady;
    int framesToAnswer;  // -1: never
};
void PrintTo(const AdCheckCase& c, std::ostream* out) {
    *out << c.what;
}

class AdCheckTest : public TutorialTest, public ::testing::WithParamInterface<AdCheckCase> {};

TEST_P(AdCheckTest, TenChecksThreeSecondsApartOnGameTimeLookForAReadyInterstitial) {
    const AdCheckCase& c = GetParam();
    // The scale is set before the launch so that the waits between the checks run at it from the
    // first one on.
    engine::Time::SetScale(c.timeScale);
    LaunchTitle();
    Frames(c.framesBeforeReady);
    ASSERT_FALSE(title().isReady);
    SetAdReady(true);
    if (c.framesToAnswer < 0) {
        // No further check may come after the tenth, so the test keeps running for 3602 more
        // frames with an ad ready and expects no change.
        Frames(kLastCheckFrame * 2);
        EXPECT_FALSE(title().isReady);
        return;
    }
    // Splitting the wait into all frames but one and then the last one pins the exact frame of the
    // check, not just an upper limit.
    Frames(c.framesToAnswer - 1);
    EXPECT_FALSE(title().isReady);
    Frames(1);
    EXPECT_TRUE(title().isReady);
    SetAdReady(false);
    Frames(60 * 10);
    EXPECT_TRUE(title().isReady) << "stays set for the application run";
}

// At 60 frames a second the check at 3 s falls in frame 1 + 180 = 181. An ad ready after 240
// frames is found by the check at 6 s, in frame 361, which is 121 frames later. At half speed the
// tenth check needs 60 real seconds and falls in frame 3601, so being ready after 3600 frames is
// just in time and after 3601 is too late.
INSTANTIATE_TEST_SUITE_P(
    Stage, AdCheckTest,
    ::testing::Values(AdCheckCase{"ready from the start: the first check at 3 s", 1, 0, 1 + 3 * 60},
                      AdCheckCase{"ready at 4 s: the second check at 6 s", 1, 4 * 60, 2 * 60 + 1},
                      AdCheckCase{"ready just before the tenth check at 30 s", 1,
                                  kLastCheckFrame - 1, 1},
                      AdCheckCase{"ready just after the tenth check", 1, kLastCheckFrame, -1},
                      AdCheckCase{"at half speed the tenth check comes at 60 s", 0.5f,
                                  2 * (kLastCheckFrame - 1), 1},
                      AdCheckCase{"at half speed just after the tenth check", 0.5f,
                                  2 * (kLastCheckFrame - 1) + 1, -1}));

TEST_F(TutorialTest, OnceAnAdWasFoundReadyEveryRunStartOffersTheFeverButton) {
    LaunchTitle(/*withHud=*/true);
    SetAdReady(true);
    // 181 frames reach the first check, at 3 s, which is enough to set isReady.
    Frames(3 * 60 + 1);
    ASSERT_TRUE(title().isReady);
    SetAdReady(false);  // shown or expired: the offer does not depend on it any more

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        engine::SceneObject& button = Find("Hud/FeverButton");
        // The button is hidden by hand at the start of each pass, so the second run has to switch
        // it on again itself.
        button.SetActive(false);
        pointer_.Press({100, 100});
        pointer_.Release();
        Frames(1);  // the start
        EXPECT_TRUE(Find("Hud/BabyGauge").ActiveSelf()) << "the follower gauge is shown";
        // The start took one frame. 89 more are one short of the 90 frames that make 1.5 s, so the
        // button must still be hidden; the next frame completes the delay.
        Frames(89);
        EXPECT_FALSE(button.ActiveSelf());
        Frames(1);  // 1.5 s after the start
        EXPECT_TRUE(button.ActiveSelf());
        hub().ResetStage();
        // The watch is off for a second after the reset. Without this wait the press of the second
        // pass would be ignored.
        Frames(kGuardFrames + 1);
    }
}

TEST_F(TutorialTest, WithoutAReadyAdNoFeverButtonIsOffered) {
    LaunchTitle(/*withHud=*/true);
    // This runs through the frame of the tenth check, so the ad that becomes ready next is not
    // noticed any more.
    Frames(kLastCheckFrame);
    SetAdReady(true);  // too late
    Tap(100);
    // Three seconds are twice the delay of the button, so a hidden button at this point is not
    // merely a late one. The gauge is expected all the same: it does not depend on an ad.
    Frames(3 * 60);
    EXPECT_FALSE(Find("Hud/FeverButton").ActiveSelf());
    EXPECT_TRUE(Find("Hud/BabyGauge").ActiveSelf());
}

TEST_F(TutorialTest, MissingManagersAreReportedOnceAndTheRunStillStarts) {
    LaunchTitle();
    Frames(2);
    int started = 0;
    hub().startMove.Add([&] { ++started; });
    // Two full runs are played, since a single one could not show that the errors are logged once
    // and not once per run. The two starts counted below prove that both runs went through to the
    // announcement.
    for (int run = 0; run < 2; ++run) {
        Tap(100);
        hub().ResetStage();
        Frames(kGuardFrames + 1);
    }
    EXPECT_EQ(started, 2);
    const std::vector<std::string> errors = log_.Texts(engine::LogLevel::Error);
    for (const char* text :
         {"TutorialManager on /Canvas: no UIManager instance is registered, so the follower "
          "gauge and the fever button are not shown",
          "TutorialManager on /Canvas: no FollowCam instance is registered, so the camera does "
          "not move"}) {
        EXPECT_EQ(std::count(errors.begin(), errors.end(), text), 1) << text;
    }
}

TEST_F(StageTest, ATitleScreenWithoutItsSceneValuesIsReported) {
    StageSceneOptions options;
    // The manager is added bare, with none of its scene values filled in. The errors are checked
    // before a frame has run, so they must come from the launch itself.
    options.extra = [this](Maker& make) { make.With<TutorialManager>("Title"); };
    Launch(options);
    for (const char* text : {"TutorialManager on /Title: tutorialImgae is not set",
                             "TutorialManager on /Title: plyaer is not set, so no run can start",
                             "TutorialManager on /Title: titleUI[0] is not set",
                             "TutorialManager on /Title: titleUI[1] is not set"}) {
        EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, text)) << text;
    }
    // Nothing is checked after this point. The frame, the reset and the wait until the watch
    // returns must simply get through with the fields still unset.
    Frames(1);
    hub().ResetStage();
    Frames(kGuardFrames + 1);
}

}  // namespace
}  // namespace stage_test
