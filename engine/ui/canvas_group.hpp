#pragma once
// Fades and blocks a whole subtree of user interface at once. Every enabled group on an
// element or above it applies: a group that is not interactable leaves its buttons visible
// and in the pointer's way but unclickable; one that does not block raycasts lets the
// pointer through its whole subtree to whatever lies beneath.

#include "engine/core/component.hpp"

namespace engine {

class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace engine
