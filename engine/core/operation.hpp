#pragma once
// Named operations of components, for listeners bound in scene data ("the next button calls
// NextStage", "OffBtn with the button itself"). Registered with the component type.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "engine/core/handle.hpp"

namespace engine {

class SceneObject;
class Component;

enum class ArgKind : uint8_t { None, Bool, Int, Float, Text, Object, Component };

using OperationArg =
    std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>, Ref<Component>>;

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // For component arguments: finds a component of the parameter's type on an object.
    Component* (*componentOn)(const SceneObject&) = nullptr;
    // For component arguments: whether a component is of the parameter's type.
    bool (*accepts)(const Component&) = nullptr;
    std::function<void(Component& self, const OperationArg& arg)> invoke;
};

struct BoundCall {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    OperationArg arg;

    // Runs unless the target is gone; a disabled or not yet created target still runs.
    void Invoke() const;
};

}  // namespace engine
