#pragma once
// The local test network's ads on the screen, as a phone's ad SDK draws its own over the game:
// built from the engine's interface components, so the interface pass draws it and the
// interface hit test takes the pointer for it.
//
//   /Test Ad Overlay                   a Canvas (1080 x 1920 reference, width matched)
//     Banner Top, Banner Centre,       a strip across the screen at each banner position in
//     Banner Bottom                    use: "Test banner"; a click is a click on that banner
//     Full Screen Ad                   the interstitial or rewarded video: a dark backdrop
//       Card                           over the whole screen that takes every press, with a
//         Title, Format, Note,         bright card ("Test ad", "Interstitial" or "Rewarded",
//         Countdown                    a note that no real network is behind it, the seconds
//         Close                        until it may be closed or ends); a click on the card is
//                                      a click on the ad; the "X" button appears once the ad
//                                      offers closing and closes it with CloseShowingAd
//
// Each frame at the end (after the network's events and the game's calls), the overlay is
// brought up to date with the network: what shows is what IsShowingAd, ShowingBanners and the
// countdown queries say, so it disappears in the frame the ad's hidden event is raised. Its
// canvas lives in the scene that survives scene loads and is kept the last root there, so it
// is drawn after, and hit before, every other canvas (the game's HUD among them).
//
// Only the pointer's way into the interface is taken: game code that reads the raw pointer
// asks UiEvents::PointerOverUi(), which holds everywhere while a full-screen ad shows.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"
#include "engine/sdk/local_test_ad_network.hpp"

namespace engine {

class Button;
class Image;
class Text;

class TestAdOverlay final : public System {
  public:
    static constexpr std::string_view kRootPath = "/Test Ad Overlay";
    static constexpr std::string_view kFullScreenPath = "/Test Ad Overlay/Full Screen Ad";
    static constexpr std::string_view kCardPath = "/Test Ad Overlay/Full Screen Ad/Card";
    static constexpr std::string_view kClosePath = "/Test Ad Overlay/Full Screen Ad/Card/Close";
    static constexpr std::string_view kCardSprite = "UI/AdCard";
    static constexpr std::string_view kCloseSprite = "UI/AdClose";
    // The card's flat colour (the sprite is white inside its rounded border).
    static constexpr Vec4 kCardColor{1.0f, 0.84f, 0.25f, 1};
    static constexpr Vec4 kBackdropColor{0.03f, 0.02f, 0.08f, 0.78f};
    static constexpr Vec4 kBannerColor{0.12f, 0.47f, 0.85f, 1};
    // A banner strip's height in canvas units (the canvas is 1080 across): a 50-point banner
    // on a phone 360 points wide.
    static constexpr float kStripHeight = 150;

    enum class Strip { Top, Centre, Bottom };
    static constexpr std::array<Strip, 3> kStrips{Strip::Top, Strip::Centre, Strip::Bottom};
    // "/Test Ad Overlay/Banner Top" and so on.
    static std::string StripPath(Strip strip);
    // The strip a banner position is drawn in: the left and right positions share the strip
    // of their edge.
    static Strip StripFor(BannerPosition position);

    // The countdown line: "Close in 3 s" until the ad offers closing (when that comes before
    // its end), then "Ends in 2 s" ("Reward in 2 s" for a rewarded video), whole seconds
    // rounded up.
    static std::string CountdownText(AdFormat format, double secondsUntilClosable,
                                     double secondsUntilEnd, bool closable);

    // Builds the overlay's objects, all hidden but the canvas.
    TestAdOverlay(Engine& engine, LocalTestAdNetwork& network);

    void OnPhase(Phase phase) override;

  private:
    struct StripParts {
        Ref<SceneObject> object;
        std::string adUnitId;  // the banner a click goes to
    };

    void Build();
    void Update();
    void UpdateFullScreenAd();
    void UpdateBanners();
    SceneObject* MakeStrip(SceneObject& root, Strip strip);

    Engine& engine_;
    LocalTestAdNetwork& network_;
    Ref<SceneObject> root_;
    Ref<SceneObject> fullScreen_;
    Ref<SceneObject> close_;
    Ref<Text> format_;
    Ref<Text> countdown_;
    std::array<StripParts, kStrips.size()> strips_;
};

// Installs the overlay when the engine's ad service is the local test network and returns it;
// null (nothing to draw) for any other ad service or none.
TestAdOverlay* InstallTestAdOverlay(Engine& engine);

}  // namespace engine
