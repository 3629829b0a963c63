#pragma once
// Scene objects: a node of the scene tree with a transform, an active flag and components.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"

namespace engine {

class Scene;
class Collider;

enum class Space { World, Self };

class SceneObject final : public Entity {
  public:
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    // 0 to 31; other values are clamped into range with a warning.
    void SetLayer(int layer);

    // ---- activity ----------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Runs the enabled / disabled moments at once, parents first (see lifecycle.hpp).
    void SetActive(bool active);

    // ---- hierarchy ---------------------------------------------------------------------
    SceneObject* Parent() const { return parent_; }
    // With keepWorld the object keeps its world placement; otherwise its local values stay.
    // A null parent makes it a root of the scene it is in.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Null, with no warning, when out of range.
    SceneObject* Child(int index) const;
    const std::vector<SceneObject*>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // "a/b/c" below this object; inactive objects included. Null when not found.
    SceneObject* Find(std::string_view path) const;
    // Path from the scene root, "/Root/Child".
    std::string Path() const;
    bool IsChildOf(const SceneObject& ancestor) const;
    SceneObject& Root();
    Scene* OwnerScene() const;

    // ---- transform ---------------------------------------------------------------------
    // The world placement is cached: a change of a local value (to different bits) or of the
    // parent marks the object and everything below it stale, and the world values are worked
    // out again, from the root down, when next read. A stale object's subtree is stale too,
    // so marking stops where it meets one.
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        if (SameBits(p, localPosition_)) return;
        localPosition_ = p;
        LocalChanged();
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vec3 degrees);
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        if (SameBits(s, localScale_)) return;
        localScale_ = s;
        LocalChanged();
    }

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    // World rotation read back in degrees, each angle in [0, 360).
    Vec3 EulerAngles() const;
    void SetEulerAngles(Vec3 degrees);
    // World scale as well as a scale can be told apart from rotation ("lossy" with rotated,
    // non-uniformly scaled parents).
    Vec3 LossyScale() const;

    const Mat4& LocalToWorld() const;
    // Composed from each level's inverse rotation, scale and position (no general 4x4
    // inverse); a zero scale component inverts to zero, so points under a flattened parent
    // stay finite.
    const Mat4& WorldToLocal() const;
    // Changes whenever the world placement may have changed: a local value of this object or
    // of an ancestor, or a new parent. Readers that keep what they derived from the placement
    // (physics shapes) compare it to the value they last saw.
    uint32_t PlacementVersion() const { return placementVersion_; }
    // Changes whenever this object or an ancestor gets a new parent.
    uint32_t HierarchyVersion() const { return hierarchyVersion_; }
    Vec3 Forward() const;
    Vec3 Right() const;
    Vec3 Up() const;
    // Self space turns the motion by the object's rotation only, never by its scale.
    void Translate(Vec3 motion, Space space = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void LookAt(Vec3 worldTarget, Vec3 worldUp = {0, 1, 0});
    Vec3 TransformDirection(Vec3 local) const;  // rotation only
    Vec3 TransformVector(Vec3 local) const;     // rotation and scale
    Vec3 TransformPoint(Vec3 local) const;      // full placement
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 InverseTransformDirection(Vec3 world) const;
    Vec3 InverseTransformVector(Vec3 world) const;

    // ---- components ---------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    // Queries include inactive objects and disabled components, never destroyed ones.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->IsDestroyed()) continue;
            if (auto* t = c->template As<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (c->IsDestroyed()) continue;
            if (auto* t = c->template As<T>()) out.push_back(t);
        }
    }
    // Self first, then the children depth-first.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (SceneObject* child : children_) {
            if (T* t = child->GetComponentInChildren<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        GetComponents(out);
        for (SceneObject* child : children_) child->GetComponentsInChildren(out);
    }
    // Self first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Trigger entry goes to every behaviour of the object, enabled or not.
    void SendTriggerEnter(Collider& other);

  private:
    friend class Engine;
    friend class Scene;
    friend class Lifecycle;
    friend class Component;

    explicit SceneObject(std::string name) : name_(std::move(name)) {}
    void Attach(std::unique_ptr<Component> component);
    void DetachFromParent();
    Quat ParentRotation() const;
    // Bit for bit: writing the same value again (a tween at rest, a position set every frame
    // to where it is) keeps the caches, and a NaN written over itself is no change either.
    template <class T>
    static bool SameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    // After a change of a local value: this object's cache and its subtree's go stale. Every
    // own change moves the version on, even on a stale object: a reader may take a root's
    // local values without going through the cache.
    void LocalChanged() {
        ++placementVersion_;
        if (!worldStale_ || !inverseStale_) MarkSubtreeStale();
    }
    void MarkSubtreeStale();
    // Marks a subtree stale below a changed ancestor; stops at an already stale object.
    void InvalidateWorld();
    void InvalidateChildren();
    // After a new parent: the whole subtree is stale and in a new hierarchy.
    void Reparented();
    void UpdateWorld() const;
    void UpdateInverse() const;

    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool survivesSceneLoad_ = false;
    // Every component attached so far has had its creation moment (see Lifecycle).
    bool allCreated_ = false;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // for roots; children ask their root
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;

    // The cache (below): local-to-world, its inverse and the world rotation, each valid while
    // its flag is clear. An object whose flag is clear has every ancestor's clear too. The
    // flags and versions sit beside the local values, which every write touches anyway.
    mutable bool worldStale_ = true;
    mutable bool inverseStale_ = true;
    uint32_t placementVersion_ = 0;
    uint32_t hierarchyVersion_ = 0;

    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};

    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Mat4 toWorld_{1.0f};
    mutable Mat4 toLocal_{1.0f};

    // Names are read rarely (paths, finds, logs), so they come last.
    std::string name_;
    std::string tag_ = "Untagged";
};

// For walks over many objects that may be out of the caches (a stage's layout switched at
// its end): asks for each object's flags and lists ahead, so that the misses overlap. It
// changes nothing.
void Prefetch(std::span<SceneObject* const> objects);
// SetActive(active) on each object in turn, as a loop of them would, after a Prefetch.
void SetActiveEach(std::span<SceneObject* const> objects, bool active);

}  // namespace engine
