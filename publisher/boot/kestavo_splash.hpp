#pragma once
// The publisher's splash, on the logo image inside the splash canvas (whose canvas group fades
// the whole canvas). Timeline from the first frame, on scaled time, with the tween service's
// default easing:
//
//   0     .. 0.25 s   wait, logo transparent
//   0.25  .. 0.91 s   logo fades in
//   0.91  .. 1.91 s   logo holds
//   1.91  .. 2.57 s   logo fades out; then OnFadeComplete
//
// OnFadeComplete releases the pre-loaded scene and fades the canvas out over 0.66 s, after
// which DestroyCanvas removes it. The canvas survives the scene switch, so the fade plays
// over the new scene when the load was quick, and ends over the splash scene when it was not.
// The steps are tweens with delays measured from one start, so frame rounding never adds up.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "publisher/boot/async_scene_transfer.hpp"

namespace Kestavo {

class KestavoSplash : public engine::Behaviour {
  public:
    static constexpr float kLeadInSeconds = 0.25f;
    static constexpr float kFadeSeconds = 0.66f;
    static constexpr float kHoldSeconds = 1.0f;

    // All three are found at creation.
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::Image> image;
    engine::Ref<AsyncSceneTransfer> sceneTransfer;

    void OnFadeComplete();
    void DestroyCanvas();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    // Without a logo to fade, the hand-over still comes at the end of the timeline.
    engine::Routine HandOverWithoutLogo();
};

}  // namespace Kestavo
