#pragma once
// A scene: the roots of one object tree. The engine keeps the active scene, a scene of
// objects marked to survive scene loads, and scenes still being built (by a loader or a
// held asynchronous load), whose objects get no moments until they go live.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
  public:
    explicit Scene(std::string name, int buildIndex = -1)
        : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    bool IsLive() const { return live_; }
    const std::vector<SceneObject*>& Roots() const { return roots_; }

    // "/A/B" or "A/B" from the roots; the first match in root order. Null when not found.
    SceneObject* Find(std::string_view path) const;
    // The first component of the type, depth-first over the roots, inactive objects included.
    template <class T>
    T* FindComponent() const;
    template <class T>
    void FindComponents(std::vector<T*>& out) const;

  private:
    friend class Engine;
    friend class SceneObject;
    friend class Lifecycle;

    void AddRoot(SceneObject* o);
    void RemoveRoot(SceneObject* o);

    std::string name_;
    int buildIndex_;
    bool live_ = false;
    std::vector<SceneObject*> roots_;
};

}  // namespace engine

#include "engine/core/scene_object.hpp"

namespace engine {
template <class T>
T* Scene::FindComponent() const {
    for (SceneObject* r : roots_) {
        if (r->IsDestroyed()) continue;
        if (T* t = r->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
}
template <class T>
void Scene::FindComponents(std::vector<T*>& out) const {
    for (SceneObject* r : roots_) {
        if (!r->IsDestroyed()) r->GetComponentsInChildren(out);
    }
}
}  // namespace engine
