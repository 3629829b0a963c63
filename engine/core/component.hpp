#pragma once
// Components are the pieces attached to a scene object. Data components (renderers, colliders,
// cameras) only hold state; behaviours (see behaviour.hpp) also receive the engine's moments.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/handle.hpp"

namespace engine {

class SceneObject;
class Engine;
class Behaviour;
class Component;

namespace component_types {
// A small number for each concrete component type, given when the first component of that
// type is attached (1 and up; 0 is "not attached yet").
uint32_t ExactTypeOf(const Component& component);
// Per queried type T, by exact type number: 0 not asked yet, 1 is a T, 2 is not.
template <class T>
std::vector<uint8_t>& Answers() {
    static std::vector<uint8_t> answers;
    return answers;
}
}  // namespace component_types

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
    // This component as a behaviour, or null: a flag set at construction, so the engine's
    // walks over every component of a subtree make no type test.
    Behaviour* AsBehaviour();
    // This component as a T, or null. Whether a concrete type is a T is worked out with one
    // cast the first time it is asked and remembered, so queries over many components
    // (GetComponent) make no type test after that.
    template <class T>
    T* As();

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
    friend class Behaviour;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool effective_ = false;
    bool created_ = false;
    bool isBehaviour_ = false;
    uint32_t exactType_ = 0;  // see component_types; set when attached
};

template <class T>
T* Component::As() {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(this);
    } else {
        const uint32_t type = exactType_;
        if (type == 0) return dynamic_cast<T*>(this);
        std::vector<uint8_t>& answers = component_types::Answers<std::remove_const_t<T>>();
        if (type < answers.size() && answers[type] != 0) {
            return answers[type] == 1 ? static_cast<T*>(this) : nullptr;
        }
        T* cast = dynamic_cast<T*>(this);
        if (answers.size() <= type) answers.resize(type + 1, 0);
        answers[type] = cast ? 1 : 2;
        return cast;
    }
}

}  // namespace engine
