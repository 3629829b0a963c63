#pragma once
// Components are the pieces attached to a scene object. Data components (renderers, colliders,
// cameras) only hold state; behaviours (see behaviour.hpp) also receive the engine's moments.

#include <string_view>

#include "engine/core/handle.hpp"

namespace engine {

class SceneObject;
class Engine;

class Component : public Entity {
  public:
    ~Component() override = default;

    SceneObject& Object() const { return *object_; }
    // The type name the component registry knows this component by ("" if unregistered).
    std::string_view TypeName() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const { return effective_; }

  protected:
    Component() = default;

    // Engine moments every component can take: the first activation of its object, and each
    // real change of its effective state (enabled and active in the hierarchy).
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Called once, at the end of the frame in which destruction was requested.
    virtual void OnDestroy() {}

  private:
    friend class SceneObject;
    friend class Engine;
    friend class Lifecycle;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool effective_ = false;
    bool created_ = false;
};

}  // namespace engine
