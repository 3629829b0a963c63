#pragma once
// The components the pointer can land on, kept as they are enabled and disabled: every
// Button and every Image that is enabled on an object active in the hierarchy. The hit test
// (UiEvents) looks at these alone, never at the scene; whether an Image takes the pointer
// (its raycastTarget flag), whether it sits under an enabled Canvas and where its rectangle
// is are asked when the pointer is tested.

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"

namespace engine {

class Button;
class Image;

class RaycastTargets : public Service {
  public:
    explicit RaycastTargets(Engine&) {}

    // The current engine's list, created on first use.
    static RaycastTargets& Current();

    void Add(Button& button);
    void Remove(Button& button);
    void Add(Image& image);
    void Remove(Image& image);

    // In the order they were enabled, which says nothing about draw order.
    const std::vector<Ref<Button>>& Buttons() const { return buttons_; }
    const std::vector<Ref<Image>>& Images() const { return images_; }

  private:
    std::vector<Ref<Button>> buttons_;
    std::vector<Ref<Image>> images_;
};

}  // namespace engine
