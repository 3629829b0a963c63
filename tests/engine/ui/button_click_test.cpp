/*
 * Drives UI buttons through a scripted pointer and compares the clicks that result, recorded as
 * pairs of button name and frame number. Pointer steps are queued and take effect only as frames
 * run, so a test queues a gesture, runs enough frames to use it up, and then reads the record. Two
 * calls avoid hand-written gestures: Press runs a button's listeners at once, while ClickButton
 * finds a button by path and queues a press and release on it. The tables of cases change the
 * scene first and then check both that no wrong button reacts and which warning explains a
 * refusal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "tests/engine/ui/ui_fixture.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Screen points with y growing upwards. kPlay is also where a child at position {0, 0} lands, so a
// button at {0, -400} is hit at {540, 560}.
const Vec2 kPlay{540, 960};
const Vec2 kSettings{540, 175};
const Vec2 kShop{930, 1770};
const Vec2 kEmpty{100, 500};

using ButtonClicks = UiFixture;

TEST_F(ButtonClicks, AClickNeedsPressAndReleaseOverTheSameButton) {
    struct Gesture {
        const char* name;
        std::function<void(ScriptedPointer&)> script;
        std::vector<std::string> clicked;
    };
    const std::vector<Gesture> gestures{
        {"tap on Play",
         [](ScriptedPointer& p) {
             p.Press(kPlay);
             p.Release();
         },
         {"Play"}},
        {"press on Play, release on Settings",
         [](ScriptedPointer& p) {
             p.Press(kPlay);
             p.MoveTo(kSettings);
             p.Release();
         },
         {}},
        {"press on Play, off and back on, release on Play",
         [](ScriptedPointer& p) {
             p.Press(kPlay);
             p.MoveTo(kEmpty);
             // Still over Play, 150 to the right of its centre: returning anywhere on the button
             // keeps the click, not just the exact press point.
             p.MoveTo(kPlay + Vec2(150, 0));
             p.Release();
         },
         {"Play"}},
        {"press beside Play, slide onto it, release",
         [](ScriptedPointer& p) {
             p.Press(kEmpty);
             // The press began over nothing, so arriving on Play with the pointer down must not
             // make Play the pressed button.
             p.DragTo(kPlay, 3);
             p.Release();
         },
         {}},
        {"hover over Play without pressing",
         [](ScriptedPointer& p) {
             p.MoveTo(kPlay);
             p.Hold(2);
         },
         {}},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        // All gestures share one fixture, so clicks left from the previous gesture would be
        // counted again.
        clicks.clear();
        g.script(run.Pointer());
        // One frame more than the queue holds, so a click that came late would still be caught.
        run.RunFrames(run.Pointer().Pending() + 1);
        EXPECT_EQ(ClickedNames(), g.clicked);
    }
}

TEST_F(ButtonClicks, TheClickLandsInTheReleaseFrameOnly) {
    run.Pointer().Press(kShop);
    run.Pointer().Hold(10);
    // The press takes one frame and the hold ten, so the release queued afterwards falls in frame
    // 12, the number expected below.
    run.RunFrames(11);
    EXPECT_THAT(clicks, IsEmpty());
    EXPECT_EQ(ui->PressedButton(), shop);
    run.Pointer().Release();
    // Two frames more than the release needs, to show that the click isn't repeated.
    run.RunFrames(3);
    EXPECT_THAT(clicks, ElementsAre(std::pair{std::string("Shop"), int64_t{12}}));
    EXPECT_EQ(ui->PressedButton(), nullptr);
}

TEST_F(ButtonClicks, AButtonDestroyedWhileHeldDoesNotClick) {
    run.Pointer().Press(kPlay);
    run.RunFrames(1);
    // The button goes away between press and release, so the UI must not act on the button it
    // remembered from the press.
    Destroy(&play->Object());
    run.Pointer().Release();
    run.RunFrames(2);
    EXPECT_THAT(clicks, IsEmpty());
}

TEST_F(ButtonClicks, TheBottomLeftIsTheOrigin) {
    Tap(kSettings);
    // Converts a point measured from the top: 150 down on a screen 1920 high is y = 1770, which is
    // kShop.
    Tap(TopLeftToBottomLeft({930, 150}, run.GetInput().ScreenHeight()));
    EXPECT_THAT(ClickedNames(), ElementsAre("Settings", "Shop"));
}

// ---- buttons that cannot click ----------------------------------------------------------------

struct Blocked {
    const char* name;
    std::function<void(UiFixture&)> apply;
    // The tail shared by both warnings, the one from Press and the one from ClickButton, so the
    // two calls must agree on why they refuse.
    const char* reason;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Blocked. Without it, failure output would show the parameter's raw bytes.
void PrintTo(const Blocked& b, std::ostream* out) {
    *out << b.name;
}

class UnclickableButton : public UiFixture, public ::testing::WithParamInterface<Blocked> {};

TEST_P(UnclickableButton, NeitherThePointerNorADirectPressClicksIt) {
    GetParam().apply(*this);
    run.RunFrames(1);
    Tap(kPlay);
    EXPECT_THAT(clicks, IsEmpty());

    // Created after the tap so that it holds only the warnings of the two direct calls, in call
    // order.
    LogCapture log;
    EXPECT_FALSE(ui->Press(*play));
    EXPECT_FALSE(ui->ClickButton("/Canvas/Panel/Play"));
    // A refused ClickButton must leave nothing queued, or the leftover press would run in later
    // frames.
    EXPECT_EQ(run.Pointer().Pending(), 0);
    EXPECT_THAT(
        log.Texts(LogLevel::Warning),
        ElementsAre("ui: button /Canvas/Panel/Play not pressed: " + std::string(GetParam().reason),
                    "ui: cannot click /Canvas/Panel/Play: " + std::string(GetParam().reason)));
    EXPECT_THAT(clicks, IsEmpty());
}

// Each case blocks Play in one way only, so the expected reason can't come from another check.
// Where a parent is to blame, the reason names the object carrying the CanvasGroup or Canvas, not
// the button.
INSTANTIATE_TEST_SUITE_P(
    Ui, UnclickableButton,
    ::testing::Values(
        Blocked{"Hidden", [](UiFixture& f) { f.play->Object().SetActive(false); },
                "its object is inactive"},
        Blocked{"ParentHidden", [](UiFixture& f) { f.panel->SetActive(false); },
                "its object is inactive"},
        Blocked{"Disabled", [](UiFixture& f) { f.play->SetEnabled(false); },
                "the button is disabled"},
        Blocked{"NotInteractable", [](UiFixture& f) { f.play->interactable = false; },
                "it is not interactable"},
        Blocked{"GroupNotInteractable",
                [](UiFixture& f) { f.panel->AddComponent<CanvasGroup>()->interactable = false; },
                "the CanvasGroup on /Canvas/Panel is not interactable"},
        Blocked{"GroupLetsRaycastsThrough",
                [](UiFixture& f) { f.panel->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
                "the CanvasGroup on /Canvas/Panel does not block raycasts"},
        Blocked{"CanvasDisabled", [](UiFixture& f) { f.canvas->SetEnabled(false); },
                "the Canvas on /Canvas is disabled"}),
    [](const ::testing::TestParamInfo<Blocked>& info) { return std::string(info.param.name); });

TEST_F(ButtonClicks, GroupsThatAreOffOrOnlyFadedDoNotBlock) {
    auto* off = panel->AddComponent<CanvasGroup>();
    off->interactable = false;
    off->SetEnabled(false);
    // Alpha 0 makes the button invisible but leaves it clickable; only interactable and
    // blocksRaycasts take part in the decision.
    play->Object().AddComponent<CanvasGroup>()->alpha = 0;
    Tap(kPlay);
    EXPECT_THAT(ClickedNames(), ElementsAre("Play"));
}

TEST_F(ButtonClicks, AButtonHiddenAfterThePressDoesNotClick) {
    run.Pointer().Press(kPlay);
    run.RunFrames(1);
    play->Object().SetActive(false);
    run.Pointer().Release();
    run.RunFrames(1);
    // Shown again only after the release frame has passed, so a press that was merely postponed
    // would show up as a click in the next frame.
    play->Object().SetActive(true);
    run.RunFrames(1);
    EXPECT_THAT(clicks, IsEmpty());
}

// ---- overlapping elements -------------------------------------------------------------------

class UiOverlap : public UiFixture {
  public:
    // Two buttons of the same size in the same place. Front is added second and so is drawn over
    // Back until a test changes the order.
    UiOverlap() {
        back = AddButton("Back", {.position = {0, -400}, .size = {200, 100}});
        front = AddButton("Front", {.position = {0, -400}, .size = {200, 100}});
    }
    const Vec2 at{540, 560};
    Button* back = nullptr;
    Button* front = nullptr;
};

TEST_F(UiOverlap, TheLastInDrawOrderWins) {
    Tap(at);
    // Moves Front ahead of Back among its siblings, so Back is now drawn last and takes the second
    // tap.
    front->Object().SetAsFirstSibling();
    Tap(at);
    EXPECT_THAT(ClickedNames(), ElementsAre("Front", "Back"));
}

// The hit test keeps its targets in the order they were enabled; draw order alone decides.
TEST_F(UiOverlap, TheOrderTargetsWereEnabledInDecidesNothing) {
    // Four taps follow, one per state: Back enabled last, Front disabled, Front enabled again,
    // Front destroyed. Front must win whenever it is there to be hit.
    back->Object().SetActive(false);
    back->Object().SetActive(true);  // now the last enabled, still drawn first
    Tap(at);
    front->SetEnabled(false);
    Tap(at);
    front->SetEnabled(true);
    Tap(at);
    engine::Destroy(&front->Object());
    Tap(at);
    EXPECT_THAT(ClickedNames(), ElementsAre("Front", "Back", "Front", "Back"));
}

TEST_F(UiOverlap, ALaterSubtreeDrawsOverADeeperEarlierOne) {
    // Overlay joins the canvas after Panel, so everything inside it is drawn after Panel's
    // buttons. It has no Image or Button of its own; Popup inside it is what takes the tap.
    SceneObject* overlay = CreateObject("Overlay", canvasObject);
    Place(*overlay, {.position = {0, -400}, .size = {600, 600}});
    AddButton("Popup", {.size = {50, 50}}, overlay);
    Tap(at);
    EXPECT_THAT(ClickedNames(), ElementsAre("Popup"));
}

struct OnTop {
    const char* name;
    std::function<void(UiOverlap&)> apply;
    std::vector<std::string> clicked;
};
void PrintTo(const OnTop& c, std::ostream* out) {
    *out << c.name;
}

class WhatLiesOnTop : public UiOverlap, public ::testing::WithParamInterface<OnTop> {};

TEST_P(WhatLiesOnTop, DecidesWhetherTheClickGoesThrough) {
    GetParam().apply(*this);
    Tap(at);
    EXPECT_EQ(ClickedNames(), GetParam().clicked);
}

// An empty list means the tap was swallowed: Front, or an Image on it, was hit but could not
// click, and the hit does not fall through to Back. Back is clicked only where Front stops being a
// target at all.
INSTANTIATE_TEST_SUITE_P(
    Ui, WhatLiesOnTop,
    ::testing::Values(
        OnTop{"NonInteractableSwallowsIt", [](UiOverlap& f) { f.front->interactable = false; }, {}},
        OnTop{"DisabledIsNotInTheWay", [](UiOverlap& f) { f.front->SetEnabled(false); }, {"Back"}},
        OnTop{"DisabledWithAnImageIsInTheWay",
              [](UiOverlap& f) {
                  f.front->SetEnabled(false);
                  // The Image is a raycast target in its own right, so it still catches the tap
                  // although the button beside it is disabled.
                  f.front->Object().AddComponent<Image>();
              },
              {}},
        OnTop{"GroupLettingRaycastsThrough",
              [](UiOverlap& f) {
                  f.front->Object().AddComponent<CanvasGroup>()->blocksRaycasts = false;
              },
              {"Back"}},
        OnTop{"ImageChildClicksItsButton",
              [](UiOverlap& f) {
                  // The icon is hit first as it is drawn over its parent; the click must then go
                  // to the Button above it in the hierarchy.
                  SceneObject* icon = CreateObject("Icon", &f.front->Object());
                  UiFixture::Place(*icon, {.size = {20, 20}});
                  icon->AddComponent<Image>();
              },
              {"Front"}}),
    [](const ::testing::TestParamInfo<OnTop>& info) { return std::string(info.param.name); });

TEST_F(ButtonClicks, AnImageOverAButtonBlocksItUnlessItIsNoRaycastTarget) {
    SceneObject* popup = CreateObject("Popup", canvasObject);
    auto* rt = Place(*popup, {});
    // Anchors at opposite corners with a zero sizeDelta stretch the popup over its whole parent,
    // so it covers every button on the canvas.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* image = popup->AddComponent<Image>();
    Tap(kPlay);
    image->raycastTarget = false;
    Tap(kPlay);
    // Set back to true so that only the disabled Image can explain why the third tap gets through.
    // Three taps give two names, since the first is blocked.
    image->raycastTarget = true;
    image->SetEnabled(false);
    Tap(kSettings);
    EXPECT_THAT(ClickedNames(), ElementsAre("Play", "Settings"));
}

// ---- the raw pointer stays with game code ---------------------------------------------------

class PointerWatcher : public Behaviour {
  public:
    // One entry per frame: whether the pointer is down, then whether it is over UI.
    std::vector<std::pair<bool, bool>> downAndOverUi;

  protected:
    void OnFrame() override {
        Engine& e = Engine::Current();
        downAndOverUi.emplace_back(e.GetService<Input>().PointerDown(),
                                   e.GetService<UiEvents>().PointerOverUi());
    }
};

TEST_F(ButtonClicks, GameCodeSeesEveryPressAndWhetherItWasOverUi) {
    auto* watcher = CreateObject("Watcher")->AddComponent<PointerWatcher>();
    run.RunFrames(1);
    // Drops the entry of the frame before the taps. Each tap then adds two, one for the press
    // frame and one for the release frame.
    watcher->downAndOverUi.clear();
    Tap(kPlay);
    Tap(kEmpty);
    EXPECT_THAT(watcher->downAndOverUi,
                ElementsAre(std::pair{true, true}, std::pair{false, true}, std::pair{true, false},
                            std::pair{false, false}));
    EXPECT_THAT(ClickedNames(), ElementsAre("Play"));
}

// Input is replaced after UiEvents is in place, so UiEvents comes earlier in the system list. If
// it read the pointer as the previous frame left it, nothing would be pressed after frame 1 and
// the click would miss frame 2.
TEST(UiEventsOrder, ClicksUseThisFramesPointerEvenWhenRunBeforeInput) {
    Engine engine;
    auto& ui = engine.GetService<UiEvents>();
    // A replacement Input joins the system list after UiEvents.
    engine.SetService(std::make_unique<Input>(engine));
    HeadlessRunner run(engine);
    SceneObject* canvas = CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = CreateObject("Button", canvas);
    o->AddComponent<RectTransform>();
    int64_t clickedIn = 0;
    o->AddComponent<Button>()->onClick.Add([&] { clickedIn = Time::FrameCount(); });

    run.Pointer().Press({540, 960});
    run.Pointer().Release();
    run.RunFrames(1);
    EXPECT_EQ(ui.PressedButton(), o->GetComponent<Button>());
    run.RunFrames(1);
    EXPECT_EQ(clickedIn, 2);
}

// ---- clicks by path -------------------------------------------------------------------------

TEST_F(ButtonClicks, ClickButtonQueuesAPressAndReleaseOnTheCentre) {
    EXPECT_TRUE(ui->ClickButton("/Canvas/Panel/Shop"));
    EXPECT_THAT(clicks, IsEmpty());
    // Press in frame 1, release in frame 2; the click carries the release frame's number.
    run.RunFrames(2);
    EXPECT_THAT(clicks, ElementsAre(std::pair{std::string("Shop"), int64_t{2}}));
}

TEST_F(ButtonClicks, ClickButtonLiftsAPointerThatIsStillHeldFirst) {
    run.Pointer().Press(kEmpty);
    run.RunFrames(1);
    // The path also works without its leading slash. The held pointer must be lifted first, since
    // a pointer that slides onto a button while down does not click it.
    EXPECT_TRUE(ui->ClickButton("Canvas/Panel/Settings"));
    run.RunFrames(run.Pointer().Pending());
    EXPECT_THAT(ClickedNames(), ElementsAre("Settings"));
}

TEST_F(ButtonClicks, ClickButtonRefusesWhatAPlayerCouldNotClick) {
    struct Case {
        const char* path;
        std::function<void(ButtonClicks&)> apply;
        std::string warning;
    };
    ManualPointer mouse;
    // Changes made by a case stay for those after it, and no frame runs in between, so ClickButton
    // has to judge the scene as it stands at the call.
    const std::vector<Case> cases{
        {"/Canvas/Panel/Nope", {}, "ui: cannot click /Canvas/Panel/Nope: no object has this path"},
        {"/Canvas/Panel", {}, "ui: cannot click /Canvas/Panel: the object has no Button"},
        {"/Canvas/Panel/Shop",
         [](ButtonClicks& f) {
             SceneObject* cover = CreateObject("Cover", f.canvasObject);
             // Pinned to the canvas's top right corner and reaching 400 left and down, which takes
             // in Shop's centre at {930, 1770}.
             Place(*cover, {.anchor = {1, 1}, .pivot = {1, 1}, .size = {400, 400}});
             cover->AddComponent<Image>();
         },
         "ui: cannot click /Canvas/Panel/Shop: its centre is covered by /Canvas/Cover"},
        {"/Canvas/Panel/Away",
         [](ButtonClicks& f) {
             // 700 right of the middle gives x = 540 + 700 = 1240, past the right edge of the
             // screen.
             f.AddButton("Away", {.position = {700, 0}});
         },
         "ui: cannot click /Canvas/Panel/Away: its centre [1240, 960] is off the screen"},
        {"/Canvas/Panel/Play", [&mouse](ButtonClicks& f) { f.run.GetInput().SetSource(&mouse); },
         "ui: cannot click /Canvas/Panel/Play: the Input's pointer source is not a "
         "ScriptedPointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        if (c.apply) c.apply(*this);
        LogCapture log;
        EXPECT_FALSE(ui->ClickButton(c.path));
        EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAre(c.warning));
        EXPECT_EQ(run.Pointer().Pending(), 0);
    }
    // mouse is local to this test while the Input belongs to the fixture, so the Input must stop
    // pointing at it before it goes out of scope.
    run.GetInput().SetSource(&run.Pointer());
}

TEST_F(ButtonClicks, PressRunsTheListenersAtOnce) {
    EXPECT_TRUE(ui->Press(*settings));
    // Frame 0: no frame has run, so the listener was called inside Press itself.
    EXPECT_THAT(clicks, ElementsAre(std::pair{std::string("Settings"), int64_t{0}}));
}

}  // namespace
}  // namespace engine::testing
