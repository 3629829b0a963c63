// The test network's ads on the screen: the overlay over a HUD (the interface test fixture's
// canvas: Play in the middle, Settings at the bottom, Shop at the top right), driven by the
// real network on its real-time clock and clicked through the interface's own pointer path.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "engine/sdk/test_ad_overlay.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "tests/engine/sdk/sdk_test_support.hpp"
#include "tests/engine/ui/ui_fixture.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Slack for rounding in the summed frame times: when waiting for 3 s, a clock at 2.9999999 has
// arrived and no extra frame is run.
constexpr double kEpsilon = 1e-6;
// Half of the 1080 by 1920 canvas. Both the Play button and the ad's card cover this point, so the
// tests use it to ask which of them is on top.
const Vec2 kScreenCentre{540, 960};

// Adds the test network and its overlay to the interface fixture's engine. Start() comes first in
// a test, as `ads` and `overlay` are null before it; ShowLoaded() then asks for an ad, and one
// more frame puts it on the screen. HUD clicks arrive in the fixture's `clicks`, ad events in
// `hidden` and `bannerClicks`, so a press that reached the wrong side shows up in the wrong list.
class TestAdOverlayTest : public engine::testing::UiFixture {
  protected:
    // An interstitial and a rewarded video that end by themselves after 5 s and offer their
    // close button after 3 s; loads take no time.
    void Start() {
        TestAdNetworkSettings settings;
        settings.loadLatencySeconds = 0;
        settings.interstitialAutoCloseSeconds = 5;
        settings.rewardedVideoSeconds = 5;
        settings.closeButtonAfterSeconds = 3;
        Engine& e = run.GetEngine();
        // The network has to be installed before the overlay: InstallTestAdOverlay returns null
        // when the engine has no ad service.
        ads = &Install<AdMediation, LocalTestAdNetwork>(e, settings);
        overlay = InstallTestAdOverlay(e);
        ASSERT_NE(overlay, nullptr);
        // Listeners are added before the network is initialised, so no event can come too early
        // for them. The two hidden events share one list, which also shows that the other format's
        // event did not fire.
        ads->onInterstitialHidden.Add([this](std::string, AdInfo) { hidden.push_back("inter"); });
        ads->onRewardedHidden.Add([this](std::string, AdInfo) { hidden.push_back("rewarded"); });
        ads->onBannerClicked.Add(
            [this](std::string unit, AdInfo) { bannerClicks.push_back(unit); });
        ads->SetSdkKey("overlay-test-key");
        ads->Initialize();
        run.RunFrames(1);
    }

    // Loads an ad, waits until it is ready and asks for it to be shown. Callers run a frame before
    // they look for the card. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void ShowLoaded(AdFormat format) {
        if (format == AdFormat::Rewarded) {
            ads->LoadRewarded("unit-1");
            ASSERT_TRUE(run.RunUntil([&] { return ads->IsRewardedReady("unit-1"); }, 10));
            ads->ShowRewarded("unit-1", "test");
        } else {
            ads->LoadInterstitial("unit-1");
            ASSERT_TRUE(run.RunUntil([&] { return ads->IsInterstitialReady("unit-1"); }, 10));
            ads->ShowInterstitial("unit-1", "test");
        }
    }

    SceneObject* Part(std::string_view path) { return run.GetEngine().FindObject(path); }
    // An object that does not exist and one that is inactive, itself or through a parent, both
    // count as not shown.
    bool Shown(std::string_view path) {
        const SceneObject* o = Part(path);
        return o && o->ActiveInHierarchy();
    }
    // Gives a placeholder naming the path when the object or its text is missing, so a comparison
    // fails with a readable message instead of following a null pointer.
    std::string TextOf(std::string_view path) {
        const SceneObject* o = Part(path);
        const Text* text = o ? o->GetComponent<Text>() : nullptr;
        return text ? text->text : "(no text at " + std::string(path) + ")";
    }
    std::string Countdown() { return TextOf(std::string(TestAdOverlay::kCardPath) + "/Countdown"); }
    double RealTime() { return run.GetEngine().clock().realTime; }
    // Runs whole frames, so it may stop up to a frame after `t`, and runs none if that time has
    // already come.
    void RunUntilRealTime(double t) {
        while (RealTime() < t - kEpsilon) run.RunFrames(1);
    }

    // The engine owns the network, which Install moved into it; this pointer only borrows it.
    LocalTestAdNetwork* ads = nullptr;
    TestAdOverlay* overlay = nullptr;
    std::vector<std::string> hidden;
    std::vector<std::string> bannerClicks;
};

TEST_F(TestAdOverlayTest, AnInterstitialShowsTheCardCountsDownAndItsXClosesIt) {
    Start();
    EXPECT_FALSE(Shown(TestAdOverlay::kFullScreenPath)) << "no ad, no card";
    ShowLoaded(AdFormat::Interstitial);
    run.RunFrames(1);  // displayed
    // Read after the frame that displayed the ad, so the later waits count from the display and
    // not from the load or the request.
    const double displayedAt = RealTime();
    ASSERT_TRUE(Shown(TestAdOverlay::kCardPath));
    const std::string card(TestAdOverlay::kCardPath);
    EXPECT_EQ(TextOf(card + "/Title"), "Test ad");
    EXPECT_EQ(TextOf(card + "/Format"), "Interstitial");
    EXPECT_THAT(TextOf(card + "/Note"), HasSubstr("test network"));

    // One less each second of the network's clock; no X until closing is offered.
    for (const auto& [second, countdown] : std::vector<std::pair<int, std::string>>{
             {0, "Close in 3 s"}, {1, "Close in 2 s"}, {2, "Close in 1 s"}}) {
        // For second 0 this runs no frame, so the first countdown is read in the very frame of
        // display. The close button is due at 3 s, which leaves 3, 2 and 1.
        RunUntilRealTime(displayedAt + second);
        EXPECT_EQ(Countdown(), countdown) << second << " s after display";
        EXPECT_FALSE(Shown(TestAdOverlay::kClosePath)) << second << " s after display";
    }
    {
        LogCapture log;
        EXPECT_FALSE(ui->ClickButton(TestAdOverlay::kClosePath)) << "a hidden X is no button";
    }
    // Once closing is offered the countdown turns from the close button to the ad's own end at 5
    // s: 5 - 3 = 2 here, and 5 - 4 = 1 a second later.
    RunUntilRealTime(displayedAt + 3);
    EXPECT_TRUE(Shown(TestAdOverlay::kClosePath));
    EXPECT_EQ(TextOf(TestAdOverlay::kClosePath), "X");
    EXPECT_EQ(Countdown(), "Ends in 2 s");
    RunUntilRealTime(displayedAt + 4);
    EXPECT_EQ(Countdown(), "Ends in 1 s");

    // True means only that the click could be started; the press and release still need frames to
    // travel through the pointer path.
    ASSERT_TRUE(ui->ClickButton(TestAdOverlay::kClosePath));
    run.RunFrames(3);  // press, release (the click), hidden
    EXPECT_THAT(hidden, ElementsAre("inter"));
    EXPECT_FALSE(ads->IsShowingAd());
    EXPECT_LT(RealTime(), displayedAt + 5) << "closed by the X, before its own end";
    EXPECT_FALSE(Shown(TestAdOverlay::kFullScreenPath)) << "the card goes with the ad";
    EXPECT_THAT(clicks, IsEmpty()) << "the X's press reached no HUD button";
}

TEST_F(TestAdOverlayTest, TheCardGoesInTheFrameTheAdEndsByItself) {
    Start();
    ShowLoaded(AdFormat::Interstitial);
    // The time limit ends the loop if the ad, 5 s long, never hides. Card and network are compared
    // after each frame, the one in which the ad ends included, so a card that lags by a single
    // frame fails.
    while (hidden.empty() && RealTime() < 10) {
        run.RunFrames(1);
        EXPECT_EQ(Shown(TestAdOverlay::kFullScreenPath), ads->IsShowingAd());
    }
    EXPECT_THAT(hidden, ElementsAre("inter"));
    EXPECT_FALSE(Shown(TestAdOverlay::kFullScreenPath));
}

TEST_F(TestAdOverlayTest, WhileTheAdShowsItTakesThePointerFromTheHud) {
    Start();
    ShowLoaded(AdFormat::Interstitial);
    run.RunFrames(1);
    for (const Vec2 at : {kScreenCentre, Vec2(540, 175), Vec2(930, 1770)}) {
        Tap(at);  // Play, Settings, Shop beneath the backdrop and the card
        // Tap's result is judged through `clicks` below; this asks the hit test directly, so a HUD
        // object on top is caught even where it would not react to a tap.
        EXPECT_TRUE(ui->HitTest(at).object->IsChildOf(*Part(TestAdOverlay::kRootPath)));
    }
    EXPECT_THAT(clicks, IsEmpty());
    // The press is held over a frame because the question is asked while the pointer is down; it
    // is released before ClickButton makes its own attempt.
    run.Pointer().Press(kScreenCentre);
    run.RunFrames(1);
    EXPECT_TRUE(ui->PointerOverUi()) << "game code asking sees the press taken";
    run.Pointer().Release();
    run.RunFrames(1);
    {
        LogCapture log;
        EXPECT_FALSE(ui->ClickButton("/Canvas/Panel/Play"));
        EXPECT_THAT(log.Texts(LogLevel::Warning),
                    ElementsAre("ui: cannot click /Canvas/Panel/Play: its centre is covered by "
                                "/Test Ad Overlay/Full Screen Ad/Card"));
    }

    // Nobody presses the X here: the ad runs to its own end, and the HUD must get the pointer back
    // without a close click.
    run.RunUntil([&] { return !ads->IsShowingAd(); }, 600);
    run.RunFrames(1);
    Tap(kScreenCentre);
    // Play appears once although its centre was pressed earlier too, so those presses were dropped
    // and not delivered late.
    EXPECT_THAT(ClickedNames(), ElementsAre("Play")) << "the HUD has the pointer back";
}

TEST_F(TestAdOverlayTest, ARewardedVideoSaysRewardedAndCountsToItsReward) {
    Start();
    ShowLoaded(AdFormat::Rewarded);
    run.RunFrames(1);
    const double displayedAt = RealTime();
    EXPECT_EQ(TextOf(std::string(TestAdOverlay::kCardPath) + "/Format"), "Rewarded");
    EXPECT_EQ(Countdown(), "Close in 3 s");
    // The timings equal the interstitial's, so only the wording of the second countdown differs: 5
    // - 3 = 2 s remain, counted to the reward. Closing now leaves before that point, and the
    // hidden event must still come.
    RunUntilRealTime(displayedAt + 3);
    EXPECT_TRUE(Shown(TestAdOverlay::kClosePath));
    EXPECT_EQ(Countdown(), "Reward in 2 s");
    ASSERT_TRUE(ui->ClickButton(TestAdOverlay::kClosePath));
    run.RunFrames(3);
    EXPECT_THAT(hidden, ElementsAre("rewarded"));
    EXPECT_FALSE(Shown(TestAdOverlay::kFullScreenPath));
}

// The interface pass draws the card over the HUD: the last quad under the screen's centre is
// the card's, in its colour.
TEST_F(TestAdOverlayTest, TheInterfacePassDrawsTheCardOverTheHud) {
    Start();
    // Gives the Play button a quad of its own in a colour the search below can recognise.
    auto* playImage = play->Object().AddComponent<Image>();
    playImage->color = {1, 0, 0, 1};
    ShowLoaded(AdFormat::Interstitial);
    run.RunFrames(1);
    UiDrawListBuilder builder;
    std::vector<UiQuad> quads;
    builder.Build(run.GetEngine(), {1080, 1920}, nullptr, quads);
    // Quads later in the list are drawn over earlier ones, so the last one containing the centre
    // is what the player sees. With Play at index 2, a backdrop at 5 and the card at 6, `hud` ends
    // as 2 and `top` as 6. Glyphs are passed over, because text lying on the card would otherwise
    // be taken for the topmost quad. -1 means nothing was found.
    int hud = -1, top = -1;
    for (int i = 0; i < static_cast<int>(quads.size()); ++i) {
        const UiQuad& q = quads[i];
        if (q.kind == UiQuadKind::Glyph || !q.rect.Contains(kScreenCentre)) continue;
        if (q.color == playImage->color) hud = i;
        top = i;
    }
    ASSERT_GE(hud, 0) << "the HUD's Play button is drawn";
    ASSERT_GT(top, hud);
    EXPECT_EQ(quads[top].color, TestAdOverlay::kCardColor);
}

// A canvas kept across scene loads after the overlay was made is still drawn beneath it.
TEST_F(TestAdOverlayTest, TheOverlayStaysAboveCanvasesKeptAfterIt) {
    // The overlay has to exist before the canvas below is made and kept; the other way round,
    // creation order alone could put the overlay on top.
    Start();
    SceneObject* later = CreateObject("Later Canvas");
    later->AddComponent<Canvas>();
    run.GetEngine().KeepAcrossSceneLoads(later);
    SceneObject* cover = CreateObject("Cover", later);
    // Covers the whole canvas, so the hit test at the centre would find it if it lay above the ad.
    Place(*cover, {.size = {1080, 1920}});
    cover->AddComponent<Image>();
    ShowLoaded(AdFormat::Interstitial);
    run.RunFrames(1);
    EXPECT_TRUE(ui->HitTest(kScreenCentre).object->IsChildOf(*Part(TestAdOverlay::kRootPath)));
}

TEST_F(TestAdOverlayTest, TheOverlaySurvivesASceneLoad) {
    Start();
    Engine& e = run.GetEngine();
    // The new scene builds nothing, so whatever is found after the load was carried over from
    // before it.
    e.AddScene("Next", [](Scene&) { return true; });
    ASSERT_TRUE(e.LoadScene("Next"));
    EXPECT_EQ(Part("/Canvas"), nullptr) << "the HUD went with its scene";
    // The ad is asked for only after the load, so the overlay must still be following the network
    // and not merely still exist.
    ShowLoaded(AdFormat::Interstitial);
    run.RunFrames(1);
    EXPECT_TRUE(Shown(TestAdOverlay::kCardPath));
}

struct StripCase {
    const char* name;
    BannerPosition position;
    TestAdOverlay::Strip strip;
    float bottom;  // of its rectangle, canvas units; 150 high and the canvas's width
};

class TestAdOverlayBanner : public TestAdOverlayTest,
                            public ::testing::WithParamInterface<StripCase> {};

TEST_P(TestAdOverlayBanner, AShownBannerIsAStripAtItsEdgeThatGoesWhenItIsHidden) {
    const StripCase& c = GetParam();
    Start();
    const std::string path = TestAdOverlay::StripPath(c.strip);
    ads->CreateBanner("banner-1", c.position);
    ads->ShowBanner("banner-1");
    ASSERT_TRUE(run.RunUntil([&] { return ads->IsBannerShowing("banner-1"); }, 10));
    // Checks all the strips and not just the expected one, so a banner that also lit another edge
    // would fail.
    for (TestAdOverlay::Strip strip : TestAdOverlay::kStrips) {
        EXPECT_EQ(Shown(TestAdOverlay::StripPath(strip)), strip == c.strip)
            << TestAdOverlay::StripPath(strip);
    }
    EXPECT_EQ(TextOf(path), "Test banner");
    const UiRect rect = Part(path)->GetComponent<RectTransform>()->RectInCanvas({1080, 1920});
    // The corners are the lowest and highest x and y, with y growing upwards: the top strip runs
    // from 1770 to 1920, and the centred one from 885 to 1035, around the middle at 960.
    EXPECT_EQ(rect, (UiRect{{0, c.bottom}, {1080, c.bottom + 150}}));

    // The strip's own object carries both the text and the button, so one path serves for reading
    // and clicking.
    ASSERT_TRUE(ui->ClickButton(path));
    run.RunFrames(3);
    EXPECT_THAT(bannerClicks, ElementsAre("banner-1")) << "a click on the strip is the banner's";
    EXPECT_THAT(clicks, IsEmpty());

    ads->HideBanner("banner-1");
    run.RunFrames(1);
    EXPECT_FALSE(Shown(path));
}

// Left, right and centre variants share a strip, because it spans the full width and only the
// height on the screen tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Positions, TestAdOverlayBanner,
    ::testing::Values(
        StripCase{"bottom_centre", BannerPosition::BottomCenter, TestAdOverlay::Strip::Bottom, 0},
        StripCase{"bottom_left", BannerPosition::BottomLeft, TestAdOverlay::Strip::Bottom, 0},
        StripCase{"top_centre", BannerPosition::TopCenter, TestAdOverlay::Strip::Top, 1770},
        StripCase{"top_right", BannerPosition::TopRight, TestAdOverlay::Strip::Top, 1770},
        StripCase{"centred", BannerPosition::Centered, TestAdOverlay::Strip::Centre, 885}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses a bare engine, without the fixture, to begin with no ad service at all. The refused install
// must also leave no objects behind, which is why the root is looked up before the network is
// added.
TEST(TestAdOverlayInstall, OnlyTheLocalTestNetworkGetsAnOverlay) {
    Engine engine;
    EXPECT_EQ(InstallTestAdOverlay(engine), nullptr) << "no ad service";
    EXPECT_EQ(engine.FindObject(TestAdOverlay::kRootPath), nullptr);
    Install<AdMediation, LocalTestAdNetwork>(engine);
    EXPECT_NE(InstallTestAdOverlay(engine), nullptr);
    EXPECT_NE(engine.FindObject(TestAdOverlay::kRootPath), nullptr);
}

}  // namespace
}  // namespace engine::test
