/*
 * Numbers component types, applies enabled changes through Lifecycle, and hands a behaviour's
 * routines to the scheduler with the behaviour as owner, so they can be stopped or dropped
 * together.
 */
#include "engine/core/component.hpp"

#include <typeindex>
#include <unordered_map>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/lifecycle.hpp"
#include "engine/core/registry.hpp"
#include "engine/log/log.hpp"

namespace engine {

uint32_t component_types::ExactTypeOf(const Component& component) {
    static std::unordered_map<std::type_index, uint32_t> numbers;
    // The size is read before the insertion, so the first type gets 1, the second 2; a known type
    // keeps its number.
    const auto [it, added] =
        numbers.try_emplace(std::type_index(typeid(component)), uint32_t(numbers.size() + 1));
    return it->second;
}

std::string_view Component::TypeName() const {
    const TypeInfo* info = Registry::Find(std::type_index(typeid(*this)));
    return info ? std::string_view(info->name) : std::string_view();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) Lifecycle::UpdateComponent(*this);
}

Behaviour::~Behaviour() {
    if (!Engine::HasCurrent()) return;
    Engine& e = Engine::Current();
    // The engine's lists hold raw pointers; nulling this behaviour's slots keeps the frame loop
    // from calling into freed memory.
    e.RemoveStepped(*this);
    e.Routines().DropAllOwnedBy(this);
}

Routine Behaviour::StartRoutine(Routine routine) {
    if (IsDestroyed()) return {};
    if (!Object().ActiveInHierarchy()) {
        Log::Warning("routine not started: object " + Object().Path() + " is inactive");
        return {};
    }
    RoutineScheduler::Active().Start(routine, this);
    return routine;
}

void Behaviour::StopRoutine(Routine routine) {
    Engine::Current().Routines().Stop(routine);
}

void Behaviour::StopAllRoutines() {
    // With no routine running, the engine isn't touched at all.
    if (runningRoutines_ > 0) Engine::Current().Routines().StopAllOwnedBy(this);
}

}  // namespace engine
