#pragma once
// Fades and blocks a whole subtree of user interface at once.

#include "engine/core/component.hpp"

namespace engine {

class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace engine
