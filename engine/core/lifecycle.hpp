#pragma once
// The activation rules, in one place.
//
// An object is active in the hierarchy when its own flag is set, its parent is active in the
// hierarchy (or, for a root, its scene is live) and it is not destroyed. A component is
// effective when it is enabled, created and on an object active in the hierarchy.
//
// When a subtree becomes active, the engine first runs the creation moment of every component
// not yet created (depth-first, parents first, component order, whatever the component's
// enabled flag), then the enabled moment of every component that became effective, in the
// same order. When a subtree becomes inactive, every component that stops being effective
// gets its disabled moment, parents first, and the object's routines stop. The walk goes over
// a snapshot of the subtree and asks each object and component afresh whether it still
// changes, so a moment may reparent, activate or deactivate anything (itself included) and
// every real change gives exactly one moment.

#include <span>
#include <vector>

namespace engine {

class SceneObject;
class Component;
class Scene;
class Engine;

class Lifecycle {
  public:
    // Recomputes the object's activity after its own flag, its parent or its scene changed.
    static void Refresh(SceneObject& object);
    // Activates every root of a scene that just went live: all creations first, then enables.
    static void ActivateScene(Scene& scene);
    // Deactivates every root of a scene that is about to go.
    static void DeactivateScene(Scene& scene);
    // Recomputes one component's effective state and runs its moment if it changed.
    static void UpdateComponent(Component& component);
    // Creates (and enables, if effective) a component attached to an active object.
    static void ActivateAttached(Component& component);

    // Destruction of a subtree: disabled moments of the effective components, parents first,
    // then the destroy moment of every component that was created.
    static void RunDestroyMoments(SceneObject& object);

    // The first two cache lines of an object: its flags and its lists of children and
    // components (see the walks in lifecycle.cpp).
    static void PrefetchObject(const SceneObject& o);

  private:
    static bool WantsActive(const SceneObject& o);
    static void Collect(SceneObject& o, bool active, std::vector<SceneObject*>& out);
    static void RunActivation(std::span<SceneObject* const> objects);
    static void RunDeactivation(std::span<SceneObject* const> objects);
    static void Update(Component& component, Engine& engine);
    static void PrefetchComponentLists(std::span<SceneObject* const> objects);
    static void PrefetchComponents(std::span<SceneObject* const> objects, size_t index);
};

}  // namespace engine
