#pragma once
// The mesh renderers, cameras and lights that are active and enabled, kept up to date by their
// enabled and disabled moments, so that a frame draws them without walking every object of
// the scenes. A component joins its engine's list when it becomes active and enabled and
// leaves it when it stops being so: when disabled, when its object or a parent is
// deactivated, when destroyed, when its scene goes. Joining and leaving cost the same whatever
// the list's length (the last entry takes the leaver's place), so the order is the order of
// joining only until someone leaves.

#include <vector>

#include "engine/core/engine.hpp"

namespace engine {

class Camera;
class Light;
class MeshRenderer;

// Where a member of an EnabledList stands in it; -1 outside.
struct EnabledListPlace {
    int index = -1;
};

template <class T>
class EnabledList {
  public:
    const std::vector<T*>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

    void Join(T& item, EnabledListPlace& place) {
        if (place.index >= 0) return;
        place.index = static_cast<int>(items_.size());
        items_.push_back(&item);
        places_.push_back(&place);
    }
    void Leave(EnabledListPlace& place) {
        if (place.index < 0) return;
        const auto at = static_cast<size_t>(place.index);
        items_[at] = items_.back();
        places_[at] = places_.back();
        places_[at]->index = place.index;
        items_.pop_back();
        places_.pop_back();
        place.index = -1;
    }

  private:
    std::vector<T*> items_;
    std::vector<EnabledListPlace*> places_;
};

class RenderRegistry : public Service {
  public:
    explicit RenderRegistry(Engine&) {}

    EnabledList<MeshRenderer> renderers;
    EnabledList<Camera> cameras;
    EnabledList<Light> lights;
};

// The current engine's registry, made on first use.
inline RenderRegistry& CurrentRenderRegistry() {
    return Engine::Current().GetService<RenderRegistry>();
}

// Leaves the current engine's list, if the engine still has its registry (a component that
// never joined has nothing to leave).
template <class T>
void LeaveRenderList(EnabledList<T> RenderRegistry::*list, EnabledListPlace& place) {
    if (place.index < 0 || !Engine::HasCurrent()) return;
    if (RenderRegistry* registry = Engine::Current().FindService<RenderRegistry>()) {
        (registry->*list).Leave(place);
    }
}

}  // namespace engine
