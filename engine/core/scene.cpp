/*
 * Deletes a scene's root objects with it and resolves slash-separated paths: the first name picks
 * a root, the remainder goes to that root's own search.
 */
#include "engine/core/scene.hpp"

#include <algorithm>

namespace engine {

Scene::~Scene() {
    for (SceneObject* root : roots_) {
        // With `scene_` null, a detach during teardown cannot erase from `roots_` under this loop.
        root->scene_ = nullptr;
        delete root;
    }
}

void Scene::AddRoot(SceneObject* o) {
    o->scene_ = this;
    roots_.push_back(o);
}

void Scene::RemoveRoot(SceneObject* o) {
    std::erase(roots_, o);
}

SceneObject* Scene::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (SceneObject* root : roots_) {
        if (root->Name() != first || root->IsDestroyed()) continue;
        // A failed search moves on to the next root of that name.
        if (SceneObject* found = root->Find(rest)) return found;
    }
    return nullptr;
}

}  // namespace engine
