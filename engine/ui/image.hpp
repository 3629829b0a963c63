#pragma once
// A user-interface image: a sprite tinted by a colour, optionally filled in part (gauges), or
// the picture a feed on its object gives it (a video; see ImageFeed).
// As a raycast target it takes the pointer over its rectangle, so that whatever lies beneath
// it (a button behind a popup panel, say) does not; decorations turn the flag off.

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/atlas_image.hpp"

namespace engine {

// Pixels fed to an Image while the game runs, such as a video's current frame.
struct FeedPicture {
    const AtlasImage* image = nullptr;  // four channels, straight alpha; null: no picture
    // The same serial always means the same pixels (within one process), so that a copy on
    // the GPU is refreshed only when it changes.
    uint64_t serial = 0;
};

// A component that feeds pictures to the Image on its object (a VideoPlayer). While it is
// active and enabled and has a picture, the Image draws that picture stretched into its
// rectangle, tinted by its colour and cut at its fill amount, in place of its sprite.
class ImageFeed {
  public:
    virtual ~ImageFeed() = default;
    // The picture to show now; valid until the feed is next asked or changed.
    virtual FeedPicture CurrentPicture() const = 0;
};

class Image : public Component {
  public:
    Vec4 color{1, 1, 1, 1};
    std::string sprite;
    bool raycastTarget = true;

    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

  protected:
    // Scene data writes the fill amount without the clamp; it is corrected here, with a warning.
    void OnCreate() override;
    // An enabled image is one of the pointer's candidate targets (see RaycastTargets).
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend void RegisterUiTypes();

    float fillAmount_ = 1;
};

}  // namespace engine
