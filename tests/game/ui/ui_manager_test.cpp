// The HUD in a headless game scene: the stage-start state, the follower and gold gauges, the
// options panel and toggles, the timed fever button, the fail fade and the start-up duties.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/settings/settings.hpp"
#include "game/run/player_controller.hpp"
#include "game/statue/test_jump.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "tests/game/support/game_parts.hpp"

namespace game_test {
namespace {

using engine::Vec3;
using ::testing::Contains;
using ::testing::Field;
using ::testing::FloatNear;
using ::testing::Not;

// Tests put settings into Store() before calling Start(), because the HUD takes its opening state
// from the stored values. A key written after Start() would not show in the checks made straight
// after it.
class HudTest : public GameSceneTest {
  protected:
    UIManager& Hud() { return *ui_.hud; }
    float IconScale() const { return ui_.babyIcon->LocalScale().x; }
    // Reads the y of the panel object's local position, which is 500 when the panel is closed and
    // 0 when it is open.
    float OptionY() const { return ui_.optionSet->Object().LocalPosition().y; }
};

// ---- stage start ------------------------------------------------------------------------------

struct StageStartCase {
    // A percentage, whereas goldGauge is the fill fraction expected from it: 40 gives 0.4. A
    // stored 100 is the exception and gives 0.
    int lastGoldFill;
    float goldGauge;

    // GoogleTest finds this friend by argument-dependent lookup and prints a failing case with it
    // instead of dumping the struct's bytes.
    friend void PrintTo(const StageStartCase& c, std::ostream* out) {
        *out << "LastGoldFill " << c.lastGoldFill;
    }
};

// HudTest is already a test fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second ::testing::Test base.
class HudStageStart : public HudTest, public ::testing::WithParamInterface<StageStartCase> {};

TEST_P(HudStageStart, CaptionGaugesAndButtonsAreThoseOfAFreshStage) {
    // All three keys are written before Start(). The brick count and the stored fill disagree on
    // purpose: 7 of 10 bricks puts 70% in the text, while a stored 40 sets the gauge to 0.4, so a
    // mix-up of the two sources would show.
    Store().SetInt("FBStageLevel", 7);
    Store().SetInt("BrickNum", 7);  // of the statue's 10 bricks
    Store().SetInt("LastGoldFill", GetParam().lastGoldFill);
    Start();

    EXPECT_EQ(ui_.levelText->text, "关卡 7");
    EXPECT_FALSE(ui_.babySet->ActiveSelf());
    EXPECT_FALSE(ui_.goldSet->ActiveSelf());
    EXPECT_EQ(ui_.babyFill->FillAmount(), 0.0f);
    EXPECT_EQ(ui_.babyText->text, "0/30");
    EXPECT_EQ(Hud().babyCnt, 0);
    EXPECT_FLOAT_EQ(ui_.goldFill->FillAmount(), GetParam().goldGauge);
    EXPECT_EQ(ui_.goldText->text, "70%");  // the current statue, whatever the gauge shows
    EXPECT_FALSE(ui_.feverBtn->ActiveSelf());
    EXPECT_EQ(ui_.feverBtn->LocalScale(), engine::Vec3(1.0f));
    EXPECT_EQ(ui_.hapticBtn->sprite, "haptic_on");
    EXPECT_EQ(ui_.soundBtn->sprite, "sound_on");
}

INSTANTIATE_TEST_SUITE_P(LastGoldFill, HudStageStart,
                         ::testing::Values(StageStartCase{0, 0.0f}, StageStartCase{40, 0.4f},
                                           // a finished statue: the next stage starts empty
                                           StageStartCase{100, 0.0f}));

TEST_F(HudTest, StoredOffSwitchesShowTheirOffPictures) {
    // The stored switches are inverted: 1 means off. A fresh store therefore shows both switches
    // on, as the stage-start test expects.
    Store().SetInt("IsHaptic", 1);
    Store().SetInt("IsSound", 1);
    Start();
    EXPECT_EQ(ui_.hapticBtn->sprite, "haptic_off");
    EXPECT_EQ(ui_.soundBtn->sprite, "sound_off");
}

// ---- follower gauge ---------------------------------------------------------------------------

TEST_F(HudTest, ThirtyFollowersFillTheGaugeTo099AndAMergeDrainsItInHalfASecond) {
    Start();
    // Each follower adds 0.033, so thirty give 0.99 and not 1. The tolerance covers the rounding
    // error of thirty float additions.
    for (int i = 0; i < 30; ++i) Hud().AddFillAmount();
    EXPECT_THAT(ui_.babyFill->FillAmount(), FloatNear(0.99f, 1e-5f));
    EXPECT_EQ(ui_.babyText->text, "30/30");

    // The counter and its text reset within the call, but the fill drains over the next 30 frames.
    // The drain is linear: after 15 frames half of 0.99 is left, 0.495.
    Hud().FullFillAmount();
    EXPECT_EQ(ui_.babyText->text, "0/30");
    EXPECT_EQ(Hud().babyCnt, 0);
    Frames(15);
    EXPECT_THAT(ui_.babyFill->FillAmount(), FloatNear(0.495f, 1e-4f));
    // Frame 29 must still show some fill and frame 30 exactly none, which pins the length of the
    // drain to half a second from both sides.
    Frames(14);
    EXPECT_GT(ui_.babyFill->FillAmount(), 0.0f);
    Frames(1);
    EXPECT_EQ(ui_.babyFill->FillAmount(), 0.0f);
}

// A full gauge swells to 1.12 and back twice, 0.1 s each way (OutQuad): at a merge the
// follower gauge, when a statue is finished the gold gauge.
class HudFullGauge : public HudTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool Gold() const { return GetParam(); }
    // The pulse scales the object that holds the fill image, not the whole gauge set, so this is
    // the object to measure.
    const engine::SceneObject& Gauge() { return (Gold() ? ui_.goldFill : ui_.babyFill)->Object(); }
    // Each gauge has its own trigger for the same pulse. Both calls also animate the fill amount,
    // which these tests leave alone.
    void Fill() {
        if (Gold()) {
            Hud().CompleteBuild();
        } else {
            Hud().FullFillAmount();
        }
    }
};

TEST_P(HudFullGauge, PulsesTwiceWhenFull) {
    Start();
    Fill();
    EXPECT_EQ(Gauge().LocalScale(), Vec3(1.0f));
    // Three of the six frames of the first leg: OutQuad gives 1 - 0.5 * 0.5 = 0.75, and 1 + 0.12 *
    // 0.75 = 1.09.
    Frames(3);  // OutQuad half way: three quarters of the swell
    EXPECT_THAT(Gauge().LocalScale().x, FloatNear(1.09f, 1e-4f));
    Frames(3);
    EXPECT_THAT(Gauge().LocalScale().y, FloatNear(1.12f, 1e-4f));
    Frames(6);
    EXPECT_THAT(Gauge().LocalScale().x, FloatNear(1.0f, 1e-4f));
    Frames(6);
    EXPECT_THAT(Gauge().LocalScale().x, FloatNear(1.12f, 1e-4f));
    Frames(6);  // 0.4 s
    EXPECT_EQ(Gauge().LocalScale(), Vec3(1.0f));
    // Half a second more shows that no third swell follows and that the scale rests at exactly 1.
    Frames(30);
    EXPECT_EQ(Gauge().LocalScale(), Vec3(1.0f));
}

TEST_P(HudFullGauge, FillingAgainMidPulseStartsItOverFromFullSize) {
    Start();
    Fill();
    Frames(4);
    // After four frames the scale is about 1.107. A restart that took this as its base would come
    // to rest too large, so the scale must be back at 1 as soon as the call returns.
    Fill();
    EXPECT_EQ(Gauge().LocalScale(), Vec3(1.0f));
    // The full 0.4 s counted from the second call. A leftover of the first pulse would still
    // disturb the scale here.
    Frames(24);
    EXPECT_EQ(Gauge().LocalScale(), Vec3(1.0f));
}

// Bool() yields false and then true. The lambda turns them into readable test names, which must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Gauge, HudFullGauge, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Gold") : std::string("Followers");
});

TEST_F(HudTest, LosingFollowersCountsDownWithoutLimitAndTheLastDeathOnlyResetsTheCounter) {
    Start();
    Hud().AddFillAmount();
    Hud().AddFillAmount();
    Hud().SubFillAmount();
    EXPECT_EQ(ui_.babyText->text, "1/30");
    EXPECT_THAT(ui_.babyFill->FillAmount(), FloatNear(0.033f, 1e-6f));

    // Clears the counter and its text but leaves the fill at 0.033, so the two disagree until the
    // next change.
    Hud().LastBabuCnt();
    EXPECT_EQ(ui_.babyText->text, "0/30");
    EXPECT_THAT(ui_.babyFill->FillAmount(), FloatNear(0.033f, 1e-6f));

    // The counter has no floor and goes from 0 to -1. The fill comes to 0 because two subtractions
    // of 0.033 now balance the two additions.
    Hud().SubFillAmount();  // the dead ant left for the player itself
    EXPECT_EQ(ui_.babyText->text, "-1/30");
    EXPECT_THAT(ui_.babyFill->FillAmount(), FloatNear(0.0f, 1e-6f));
}

TEST_F(HudTest, AFollowerArrivingMidPulseRestartsItAndTheIconEndsAtFullSize) {
    Start();
    Hud().AddFillAmount();
    // The icon's pulse is linear, unlike the gauge's: half of the way from 1 to 1.4 is 1.2.
    Frames(3);  // 0.05 s: halfway up
    EXPECT_THAT(IconScale(), FloatNear(1.2f, 1e-4f));

    Hud().AddFillAmount();
    EXPECT_EQ(IconScale(), 1.0f);
    Frames(6);
    EXPECT_THAT(IconScale(), FloatNear(1.4f, 1e-4f));
    // Eleven frames after the restart the tween is still active, and the twelfth ends it. The 0.2
    // s therefore count from the second follower, not from the first.
    Frames(5);
    EXPECT_TRUE(Hud().babyTw.IsActive());
    Frames(1);
    EXPECT_FALSE(Hud().babyTw.IsActive());
    EXPECT_THAT(IconScale(), FloatNear(1.0f, 1e-5f));
}

TEST_F(HudTest, GoldIconPulsesLikeTheFollowerIcon) {
    Start();
    // The gold set is still hidden after Start(), so the pulse has to run on an icon that is not
    // being shown.
    Hud().GoldTween();
    Frames(6);
    EXPECT_THAT(ui_.goldIcon->LocalScale().x, FloatNear(1.4f, 1e-4f));
    Frames(6);
    EXPECT_THAT(ui_.goldIcon->LocalScale().x, FloatNear(1.0f, 1e-5f));
}

// ---- gold gauge -------------------------------------------------------------------------------

TEST_F(HudTest, SetGoldFillCountsTheTextUpToTheStatuePercentAndStoresIt) {
    Store().SetInt("BrickNum", 7);
    Store().SetInt("LastGoldFill", 40);
    Start();
    ASSERT_FLOAT_EQ(ui_.goldFill->FillAmount(), 0.4f);

    // The new percentage is stored within the call, before the text starts counting, so the stored
    // value does not depend on the animation finishing.
    Hud().SetGoldFill();
    EXPECT_EQ(Store().GetInt("LastGoldFill"), 70);
    std::vector<int> shown;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        // stoi stops at the percent sign, so the sign needs the separate check that follows.
        shown.push_back(std::stoi(ui_.goldText->text));
        ASSERT_EQ(ui_.goldText->text.back(), '%');
    }
    // The first frame must have moved off 40 without jumping to 70. Sorted order allows a number
    // to repeat, and more than ten distinct values rule out a count in a few large steps.
    EXPECT_GT(shown.front(), 40);
    EXPECT_LT(shown.front(), 70);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(std::set<int>(shown.begin(), shown.end()).size(), 10u);
    EXPECT_EQ(shown.back(), 70);
    EXPECT_FLOAT_EQ(ui_.goldFill->FillAmount(), 0.7f);
}

TEST_F(HudTest, CompleteBuildFillsTheGaugeWithoutStoringAndResetGoldFillEmptiesIt) {
    Store().SetInt("LastGoldFill", 40);
    Start();
    Hud().CompleteBuild();
    Frames(30);
    EXPECT_EQ(ui_.goldFill->FillAmount(), 1.0f);
    EXPECT_EQ(ui_.goldText->text, "100%");
    // The gauge shows 100 while the store keeps 40: this call changes the display only.
    EXPECT_EQ(Store().GetInt("LastGoldFill"), 40);

    Hud().ResetGoldFill();
    EXPECT_EQ(ui_.goldFill->FillAmount(), 0.0f);
    EXPECT_EQ(ui_.goldText->text, "0%");
}

// ---- clear screen, options and toggles --------------------------------------------------------

TEST_F(HudTest, TheClearScreenShowsTheNextButtonWhichHidesItself) {
    Start();
    Hud().OnClearUI();
    EXPECT_TRUE(ui_.nextBtn->ActiveSelf());
    // The object to hide is passed in, so the call is not tied to the next button.
    Hud().OffBtn(ui_.nextBtn);
    EXPECT_FALSE(ui_.nextBtn->ActiveSelf());
    Hud().OnOffGoldUI(true);
    EXPECT_TRUE(ui_.goldSet->ActiveSelf());
}

TEST_F(HudTest, TheOptionsPanelSlidesInAndOutInAFifthOfASecond) {
    Start();
    Hud().OnOffOption();
    // The flag flips when the slide starts, not when it ends, so a second call made during the
    // slide would already count as closing.
    EXPECT_TRUE(Hud().isOption);
    Frames(6);
    EXPECT_THAT(OptionY(), FloatNear(250, 1e-3f));
    Frames(6);
    EXPECT_EQ(OptionY(), 0.0f);
    EXPECT_EQ(ui_.optionSet->Object().LocalPosition(), engine::Vec3(0.0f));

    Hud().OnOffOption();
    EXPECT_FALSE(Hud().isOption);
    Frames(12);
    EXPECT_EQ(OptionY(), 500.0f);
    EXPECT_EQ(ui_.optionSet->Object().LocalPosition(), engine::Vec3(0, 500, 0));
}

TEST_F(HudTest, ShowingTheFollowerGaugeClosesAnOpenOptionsPanelAtOnce) {
    Start();
    Hud().OnOffOption();
    Frames(6);  // half open
    // The panel stands at 250 here. It must jump to 500 rather than slide, and the running slide
    // must be dropped, or the following frames would pull it towards 0.
    Hud().OnOffBabyUI(true);
    EXPECT_TRUE(ui_.babySet->ActiveSelf());
    EXPECT_FALSE(Hud().isOption);
    EXPECT_EQ(OptionY(), 500.0f);
    Frames(12);  // the slide is gone too
    EXPECT_EQ(OptionY(), 500.0f);

    Hud().OnOffBabyUI(false);
    EXPECT_FALSE(ui_.babySet->ActiveSelf());
}

TEST_F(HudTest, TogglingHapticsTwiceRestoresStoreAndPictureAndBothFlagsFollow) {
    Start();
    Hud().OnOffHaptic();
    EXPECT_EQ(Store().GetInt("IsHaptic"), 1);
    EXPECT_EQ(ui_.hapticBtn->sprite, "haptic_off");
    // Both flags are static and outlive the scene. The second toggle puts them back to true, so
    // later tests in the same process do not inherit a switched-off state.
    EXPECT_FALSE(PlayerController::isHaptic);
    EXPECT_FALSE(TestJump::isHaptic);

    Hud().OnOffHaptic();
    EXPECT_EQ(Store().GetInt("IsHaptic"), 0);
    EXPECT_EQ(ui_.hapticBtn->sprite, "haptic_on");
    EXPECT_TRUE(PlayerController::isHaptic);
    EXPECT_TRUE(TestJump::isHaptic);
}

TEST_F(HudTest, TogglingSoundTwiceRestoresTheSoundStateStoreAndPicture) {
    Start();
    Hud().OnOffSound();
    EXPECT_EQ(ui_.soundBtn->sprite, "sound_off");
    EXPECT_FALSE(audio_.manager->isOnSound);
    EXPECT_EQ(Store().GetInt("IsSound"), 1);

    Hud().OnOffSound();
    EXPECT_EQ(ui_.soundBtn->sprite, "sound_on");
    EXPECT_TRUE(audio_.manager->isOnSound);
    EXPECT_EQ(Store().GetInt("IsSound"), 0);
}

// ---- fever-offer button -----------------------------------------------------------------------

TEST_F(HudTest, TheFeverButtonAppearsAfterOneAndAHalfSecondsAndPulsesOnUnscaledTime) {
    Start();
    Hud().OnFeverBtn();
    // The delay is 90 frames; the button must still be hidden at frame 89.
    Frames(89);
    EXPECT_FALSE(ui_.feverBtn->ActiveSelf());
    Frames(1);  // 1.5 s of game time
    ASSERT_TRUE(ui_.feverBtn->ActiveSelf());
    EXPECT_EQ(ui_.feverBtn->LocalScale(), engine::Vec3(1.0f));

    // An interstitial stops the game clock; the pulse goes on.
    engine::Time::SetScale(0);
    // InQuad at half of a 0.6 s play gives 0.25, so the scale is 1 + 0.05 * 0.25 = 1.0125, on the
    // way to a peak of 1.05.
    Frames(18);  // halfway through the first play, InQuad
    EXPECT_THAT(ui_.feverBtn->LocalScale().x, FloatNear(1.0125f, 1e-4f));
    Frames(300);
    engine::Time::SetScale(1);
    // Twelve plays of 36 frames make 432. The 318 run with the clock stopped count in full, and
    // one is held back to catch the end exactly. Plays alternate up and down, so an even number
    // ends at scale 1.
    Frames(432 - 318 - 1);
    EXPECT_TRUE(Hud().feverTw.IsActive());
    Frames(1);  // 12 plays of 0.6 s
    EXPECT_FALSE(Hud().feverTw.IsActive());
    EXPECT_THAT(ui_.feverBtn->LocalScale().x, FloatNear(1.0f, 1e-5f));
    EXPECT_TRUE(ui_.feverBtn->ActiveSelf());

    // The button stays active while it shrinks and is hidden on the twelfth frame, once its scale
    // has reached 0.
    Frames(11);  // the 0.2 s shrink
    EXPECT_TRUE(ui_.feverBtn->ActiveSelf());
    EXPECT_GT(ui_.feverBtn->LocalScale().x, 0.0f);
    Frames(1);
    EXPECT_FALSE(ui_.feverBtn->ActiveSelf());
    EXPECT_EQ(ui_.feverBtn->LocalScale(), engine::Vec3(0.0f));
}

// The parameter is the number of frames between the offer and the reset: 60 falls within the
// 90-frame delay, 180 is 90 frames into the pulse.
class HudFeverReset : public HudTest, public ::testing::WithParamInterface<int> {};

TEST_P(HudFeverReset, AResetHidesTheFeverButtonAndCancelsItsOffer) {
    Start();
    Hud().OnFeverBtn();
    Frames(GetParam());
    managers_.events->ResetStage();
    EXPECT_FALSE(ui_.feverBtn->ActiveSelf());
    EXPECT_EQ(ui_.feverBtn->LocalScale(), engine::Vec3(1.0f));
    // Longer than a whole offer, which takes 90 + 432 + 12 = 534 frames, so a delay or tween that
    // survived the reset would show up here.
    Frames(600);
    EXPECT_FALSE(ui_.feverBtn->ActiveSelf());
    EXPECT_EQ(ui_.feverBtn->LocalScale(), engine::Vec3(1.0f));
}

INSTANTIATE_TEST_SUITE_P(WaitingOrPulsing, HudFeverReset, ::testing::Values(60, 180),
                         [](const auto& info) {
                             return info.param < 90 ? std::string("WhileWaiting")
                                                    : std::string("WhilePulsing");
                         });

TEST_F(HudTest, FeverStartingHidesTheOfferAtOnce) {
    Start();
    Hud().OnFeverBtn();
    Frames(120);
    ASSERT_TRUE(ui_.feverBtn->ActiveSelf());
    // The call goes to the fever manager, not the HUD, and no frame runs before the checks, so the
    // HUD must have reacted by the time it returns.
    managers_.fever->OnFeverMode();
    EXPECT_FALSE(ui_.feverBtn->ActiveSelf());
    EXPECT_EQ(ui_.feverBtn->LocalScale(), engine::Vec3(0.0f));
    EXPECT_FALSE(Hud().feverTw.IsActive());
}

// ---- fail fade --------------------------------------------------------------------------------

TEST_F(HudTest, TheFailFadeResetsTheStageOnceWhileTheScreenIsBlack) {
    Start();
    std::vector<float> alphaAtReset;
    // Records the fade's alpha at the moment of the reset, once per reset, so the vector's size is
    // also the reset count. The lambda holds a reference to the local vector and is valid only
    // within this test.
    managers_.events->resetStage.Add([&] { alphaAtReset.push_back(ui_.failImage->color.a); },
                                     ui_.hud);
    Hud().AddFillAmount();  // something for the reset to clear

    Hud().FailFade();
    Frames(59);
    EXPECT_TRUE(alphaAtReset.empty());
    EXPECT_LT(ui_.failImage->color.a, 1.0f);
    Frames(1);  // 1 s: black
    ASSERT_EQ(alphaAtReset.size(), 1u);
    // Exactly 1: the stage must change behind a fully opaque screen, or the player would see it
    // jump.
    EXPECT_EQ(alphaAtReset[0], 1.0f);
    EXPECT_EQ(ui_.babyText->text, "0/30");  // the HUD was reset with the stage

    Frames(15);
    EXPECT_THAT(ui_.failImage->color.a, FloatNear(0.5f, 1e-4f));
    Frames(15);
    EXPECT_EQ(ui_.failImage->color, engine::Vec4(0, 0, 0, 0));
    // The fade back took 30 frames; two more seconds show that the reset does not repeat.
    Frames(120);
    EXPECT_EQ(alphaAtReset.size(), 1u);
}

TEST_F(HudTest, AFailFlashesRedAndClearsInAThirdOfTheFade) {
    Start();
    EXPECT_EQ(ui_.flashImage->color.a, 0.0f);
    Hud().FailFade();
    EXPECT_EQ(ui_.flashImage->color, engine::Vec4(1.0f, 0.25f, 0.2f, 0.6f));
    Frames(9);  // OutQuad half way
    // Two separate sums meet at 0.15: the flash has 0.6 * (1 - 0.75) left, and the linear fade has
    // reached 9 / 60.
    EXPECT_THAT(ui_.flashImage->color.a, FloatNear(0.15f, 1e-4f));
    EXPECT_THAT(ui_.failImage->color.a, FloatNear(0.15f, 1e-4f)) << "the fade goes on under it";
    Frames(9);  // 0.3 s
    EXPECT_EQ(ui_.flashImage->color, engine::Vec4(1.0f, 0.25f, 0.2f, 0.0f));
    // Runs past the black screen and the reset at frame 60, neither of which may bring the flash
    // back.
    Frames(60);
    EXPECT_EQ(ui_.flashImage->color.a, 0.0f);
}

// ---- start-up ---------------------------------------------------------------------------------

class HudFirstLaunch : public GameSceneTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The recording double is installed before a test loads its scene, so it is in place for
    // events sent during start-up.
    HudFirstLaunch() {
        InstallOfflineDevice(engine_);
        analytics_ = &Install<engine::Analytics, engine::RecordingAnalytics>();
    }
    engine::RecordingAnalytics* analytics_ = nullptr;
};

TEST_P(HudFirstLaunch, TheStageZeroClearIsSentOnlyOnTheFirstLaunch) {
    const bool firstLaunch = GetParam();
    // A stored 2 marks the stage-zero clear as already sent. Both cases must end with 2 in the
    // store.
    if (!firstLaunch) Store().SetInt("ClearZero", 2);
    Load([this](Maker& make) {
        make.With<EventsManager>("Analytics");
        BuildManagers(make);
        BuildAudio(make);
        BuildHud(make);
    });
    Frames(2);

    EXPECT_EQ(Store().GetInt("ClearZero"), 2);
    // Built after the frames have run, so that it carries the user id the double holds by then.
    const auto clearZero = engine::RecordedAnalyticsEvent{
        "Clear", {{"Stage", "Stage 0"}, {"Retention", "Day 0"}}, analytics_->userId};
    if (firstLaunch) {
        EXPECT_THAT(analytics_->events, Contains(clearZero));
    } else {
        // Matches by name alone, which is stricter than looking for the exact event: a Clear with
        // other parameters would fail too.
        EXPECT_THAT(analytics_->events,
                    Not(Contains(Field(&engine::RecordedAnalyticsEvent::name, "Clear"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Launch, HudFirstLaunch, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("First") : std::string("Later");
});

TEST_F(GameSceneTest, EmptyHudFieldsAreReportedAtCreationWithObjectAndField) {
    UIManager* hud = nullptr;
    Load([&](Maker& make) {
        BuildManagers(make);
        HudRig rig = BuildHud(make);
        hud = rig.hud;
        // The fields are spoiled inside the builder, before the scene goes live, because they are
        // checked at creation. Changed after Load(), they would not be in the log.
        hud->failImage = nullptr;
        hud->hapticSprite[1] = "";
        hud->goldSet = rig.nextBtn;  // no icon under it
    });
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "UIManager on /HUD: failImage is empty"));
    EXPECT_TRUE(
        log_.Contains(engine::LogLevel::Error, "UIManager on /HUD: hapticSprite[1] is empty"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "UIManager on /HUD: goldSet (/Canvas/Next) has no child 2, the "
                              "icon that pulses"));

    // The rest of the HUD works; what is missing is left out.
    Frames(1);
    // Each call reaches for one of the spoiled fields: the fade image, the gold icon and the off
    // picture of the haptic switch.
    hud->FailFade();
    hud->GoldTween();
    hud->OnOffHaptic();
    // Goes past frame 60, where the fade would be black and reset the stage. The haptic switch
    // must still have been stored although its picture is missing.
    Frames(70);
    EXPECT_EQ(engine::Settings::Store().GetInt("IsHaptic"), 1);
}

}  // namespace
}  // namespace game_test
