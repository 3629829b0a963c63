/*
 * Builds a tree of interface objects once, in the constructor, and from then on polls the ad
 * network at the end of each frame and copies its answers into the objects' active flags and
 * texts. Input takes the other direction: the buttons' handlers call the network's click and close
 * functions, and the result becomes visible at a later update. The two meet in `strips_`, where
 * the update stores the ad unit a strip stands for and the click handler reads it. Built objects
 * are held through `Ref` and tested before use, so one that is gone is passed over.
 */
#include "engine/sdk/test_ad_overlay.hpp"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/scene_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

namespace engine {
namespace {

constexpr Vec4 kDarkText{0.10f, 0.06f, 0.18f, 1};
constexpr Vec4 kLightText{1, 1, 1, 1};
constexpr float kStripHeight = TestAdOverlay::kStripHeight;

struct Box {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

// With the anchors in opposite corners, `size` is a difference from the parent's size, so it has
// to be zero here; the default of 100 would make the element larger than its parent.
constexpr Box kFill{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};

SceneObject* MakeElement(Engine& engine, std::string name, SceneObject& parent, const Box& box) {
    SceneObject* o = engine.CreateObject(std::move(name), &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = box.anchorMin;
    rt->anchorMax = box.anchorMax;
    rt->pivot = box.pivot;
    rt->sizeDelta = box.size;
    rt->SetAnchoredPosition(box.position);
    return o;
}

Image* AddImage(SceneObject& o, Vec4 color, std::string_view sprite = {}) {
    auto* image = o.AddComponent<Image>();
    image->color = color;
    image->sprite = std::string(sprite);
    return image;
}

Text* AddText(SceneObject& o, std::string text, float fontSize, Vec4 color) {
    auto* t = o.AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

// A line of the card, its top `fromTop` units below the card's top edge.
SceneObject* CardLine(Engine& engine, std::string name, SceneObject& card, float fromTop,
                      float height, std::string text, float fontSize) {
    // Anchor and pivot both sit at the top centre, so moving down is negative y. The title, with
    // `fromTop` 110 and height 150, covers 110 to 260 units below the card's top, which leaves 20
    // before the format line at 280. A new line has to fit between its neighbours and inside the
    // card's 1180.
    SceneObject* line = MakeElement(engine, std::move(name), card,
                                    {.anchorMin = {0.5f, 1},
                                     .anchorMax = {0.5f, 1},
                                     .pivot = {0.5f, 1},
                                     .position = {0, -fromTop},
                                     .size = {760, height}});
    AddText(*line, std::move(text), fontSize, kDarkText);
    return line;
}

// The pivot lies on the same edge as the anchors, so the top strip hangs down from the screen's
// top and the bottom one stands on its lower edge. Bottom leaves the switch instead of returning
// there, so the function ends in a return for every value.
Box StripBox(TestAdOverlay::Strip strip) {
    switch (strip) {
        case TestAdOverlay::Strip::Top:
            return {.anchorMin = {0, 1},
                    .anchorMax = {1, 1},
                    .pivot = {0.5f, 1},
                    .size = {0, kStripHeight}};
        case TestAdOverlay::Strip::Centre:
            return {.anchorMin = {0, 0.5f}, .anchorMax = {1, 0.5f}, .size = {0, kStripHeight}};
        case TestAdOverlay::Strip::Bottom:
            break;
    }
    return {
        .anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0}, .size = {0, kStripHeight}};
}

// These names are also the last part of what StripPath returns, so renaming a strip here changes
// its object and its path together.
std::string_view StripName(TestAdOverlay::Strip strip) {
    switch (strip) {
        case TestAdOverlay::Strip::Top:
            return "Banner Top";
        case TestAdOverlay::Strip::Centre:
            return "Banner Centre";
        case TestAdOverlay::Strip::Bottom:
            break;
    }
    return "Banner Bottom";
}

// Whole seconds left, rounded up; a hair over a whole second (a sum of frame times) is still
// that second.
int WholeSeconds(double seconds) {
    // 2.0000005 becomes 1.9999995 and gives 2, while 2.1 gives 3. The lower bound turns time
    // already past into 0 instead of a negative count.
    return static_cast<int>(std::ceil(std::max(0.0, seconds - 1e-6)));
}

// Called on every update, so SetActive is reached only when the state really changes.
void SetShown(const Ref<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}

}  // namespace

std::string TestAdOverlay::StripPath(Strip strip) {
    return std::string(kRootPath) + "/" + std::string(StripName(strip));
}

TestAdOverlay::Strip TestAdOverlay::StripFor(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopLeft:
        case BannerPosition::TopCenter:
        case BannerPosition::TopRight:
            return Strip::Top;
        case BannerPosition::Centered:
            return Strip::Centre;
        case BannerPosition::BottomLeft:
        case BannerPosition::BottomCenter:
        case BannerPosition::BottomRight:
            break;
    }
    return Strip::Bottom;
}

std::string TestAdOverlay::CountdownText(AdFormat format, double secondsUntilClosable,
                                         double secondsUntilEnd, bool closable) {
    // With 2.1 s until closing and 10 s until the end this gives "Close in 3 s". When both times
    // are equal, say 5 s, the ad cannot be closed early, and the line counts down to the end
    // instead: "Ends in 5 s".
    if (!closable && secondsUntilClosable < secondsUntilEnd) {
        return "Close in " + std::to_string(WholeSeconds(secondsUntilClosable)) + " s";
    }
    const std::string ending = format == AdFormat::Rewarded ? "Reward in " : "Ends in ";
    return ending + std::to_string(WholeSeconds(secondsUntilEnd)) + " s";
}

// Build hides nothing itself. The Update after it sets the flags from the network, so that with no
// ad showing the strips and the full-screen ad are hidden before the first end of frame.
TestAdOverlay::TestAdOverlay(Engine& engine, LocalTestAdNetwork& network)
    : engine_(engine), network_(network) {
    Build();
    Update();
}

void TestAdOverlay::Build() {
    // `kRootPath` is a path with a leading slash; the object's name is the same text without it.
    SceneObject* root = engine_.CreateObject(std::string(kRootPath.substr(1)));
    engine_.KeepAcrossSceneLoads(root);
    root_ = root;
    auto* canvas = root->AddComponent<Canvas>();
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0;

    // The strips come before the full-screen ad among the root's children, so that the backdrop
    // lies over the banners.
    for (Strip strip : kStrips) {
        strips_[static_cast<size_t>(strip)].object = MakeStrip(*root, strip);
    }

    SceneObject* fullScreen = MakeElement(engine_, "Full Screen Ad", *root, kFill);
    fullScreen_ = fullScreen;
    AddImage(*fullScreen, kBackdropColor);  // takes every press the card does not

    SceneObject* card = MakeElement(engine_, "Card", *fullScreen, {.size = {860, 1180}});
    AddImage(*card, kCardColor, kCardSprite);
    card->AddComponent<Button>()->onClick.Add([this] { network_.ClickShowingAd(); });
    CardLine(engine_, "Title", *card, 110, 150, "Test ad", 120);
    format_ = CardLine(engine_, "Format", *card, 280, 110, "", 80)->GetComponent<Text>();
    // The lower part of the card; its middle stays plain, the card's colour.
    CardLine(engine_, "Note", *card, 820, 170, "Local test network:\nno real ad is shown", 56);
    // Starts empty, like the format line; UpdateFullScreenAd fills both in the same call that
    // shows the ad.
    countdown_ = CardLine(engine_, "Countdown", *card, 1010, 100, "", 64)->GetComponent<Text>();

    // Anchor and pivot share the card's top right corner, so the offset of -30 on both axes leaves
    // a 30-unit margin inside the card.
    SceneObject* close = MakeElement(engine_, "Close", *card,
                                     {.anchorMin = {1, 1},
                                      .anchorMax = {1, 1},
                                      .pivot = {1, 1},
                                      .position = {-30, -30},
                                      .size = {140, 140}});
    close_ = close;
    AddImage(*close, {1, 1, 1, 1}, kCloseSprite);
    AddText(*close, "X", 80, kLightText);
    close->AddComponent<Button>()->onClick.Add([this] { network_.CloseShowingAd(); });
}

SceneObject* TestAdOverlay::MakeStrip(SceneObject& root, Strip strip) {
    SceneObject* o = MakeElement(engine_, std::string(StripName(strip)), root, StripBox(strip));
    AddImage(*o, kBannerColor);
    AddText(*o, "Test banner", 60, kLightText);
    // The handler keeps a reference to this element and reads the ad unit at the time of the
    // click. `strips_` is a fixed array inside the overlay, so the reference holds as long as the
    // overlay stays at one address.
    StripParts& parts = strips_[static_cast<size_t>(strip)];
    o->AddComponent<Button>()->onClick.Add([this, &parts] {
        if (!parts.adUnitId.empty()) network_.ClickBanner(parts.adUnitId);
    });
    return o;
}

void TestAdOverlay::OnPhase(Phase phase) {
    if (phase == Phase::EndOfFrame) Update();
}

void TestAdOverlay::Update() {
    SceneObject* root = root_.Get();
    // Once the root is destroyed the overlay does nothing more; it is not built again.
    if (!root) return;
    // Canvases kept across scene loads after this one would be drawn over it.
    const auto& roots = engine_.SurvivingScene().Roots();
    if (!roots.empty() && roots.back() != root) root->SetAsLastSibling();
    UpdateBanners();
    UpdateFullScreenAd();
}

void TestAdOverlay::UpdateFullScreenAd() {
    const bool showing = network_.IsShowingAd();
    SetShown(fullScreen_, showing);
    // The texts keep the previous ad's values while hidden, and are rewritten on the first update
    // that finds an ad showing.
    if (!showing) return;
    const AdFormat format = network_.ShowingFormat();
    const bool closable = network_.CanCloseShowingAd();
    if (Text* text = format_.Get()) {
        text->text = format == AdFormat::Rewarded ? "Rewarded" : "Interstitial";
    }
    if (Text* text = countdown_.Get()) {
        text->text = CountdownText(format, network_.SecondsUntilClosable(),
                                   network_.SecondsUntilEnd(), closable);
    }
    // Set on every update and not just when closing becomes possible: a button left visible by one
    // ad has to be hidden again when the next one starts.
    SetShown(close_, closable);
}

void TestAdOverlay::UpdateBanners() {
    // The ids are rebuilt from nothing each time, so a banner that was hidden or destroyed loses
    // its strip. If TopLeft and TopRight show together they share one strip, and the first in the
    // network's list gets the clicks.
    for (StripParts& parts : strips_) parts.adUnitId.clear();
    for (const LocalTestAdNetwork::ShownBanner& banner : network_.ShowingBanners()) {
        StripParts& parts = strips_[static_cast<size_t>(StripFor(banner.position))];
        if (parts.adUnitId.empty()) parts.adUnitId = banner.adUnitId;
    }
    for (const StripParts& parts : strips_) SetShown(parts.object, !parts.adUnitId.empty());
}

TestAdOverlay* InstallTestAdOverlay(Engine& engine) {
    // The cast of a null service is null too, so having no ad service takes the same way out. The
    // overlay keeps a reference to the network: install the ad service first, and keep it alive as
    // long as the overlay is in use.
    auto* network = dynamic_cast<LocalTestAdNetwork*>(engine.FindService<AdMediation>());
    if (!network) return nullptr;
    return &engine.SetService<TestAdOverlay>(std::make_unique<TestAdOverlay>(engine, *network));
}

}  // namespace engine
