/*
 * Keeps a tree of objects that own their children and components, and works out world placement
 * only when it is read. A change of placement travels down the tree as stale flags, and
 * LocalToWorld, WorldToLocal and Rotation rebuild their caches on demand, refreshing the parent's
 * first. World-space setters convert through the parent and end in the local setters. An object
 * hangs either from a parent or from a scene's root list, so the scene is found by walking to the
 * top. Changes of active state or parent are handed to Lifecycle once the fields are updated.
 */
#include "engine/core/scene_object.hpp"

#include <algorithm>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/lifecycle.hpp"
#include "engine/core/scene.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

SceneObject::~SceneObject() {
    if (IsDestroyed() && Engine::HasCurrent()) {
        Engine::Current().ForgetDoomed(this);
        for (const auto& c : components_) Engine::Current().ForgetDoomed(c.get());
    }
    for (SceneObject* child : children_) {
        // With the link cut, code running during the child's deletion cannot walk up into this
        // half-destroyed object.
        child->parent_ = nullptr;
        delete child;
    }
    // Component destructors run next and must not find pointers to deleted children.
    children_.clear();
    // Components go in reverse order of attachment, after the children.
    while (!components_.empty()) components_.pop_back();
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("object " + Path() + ": layer " + std::to_string(layer) +
                     " is outside 0 to 31; clamped");
        layer = std::clamp(layer, 0, 31);
    }
    layer_ = layer;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || IsDestroyed()) return;
    activeSelf_ = active;
    Lifecycle::Refresh(*this);
}

void Prefetch(std::span<SceneObject* const> objects) {
    for (const SceneObject* o : objects) Lifecycle::PrefetchObject(*o);
}

// Entries must not be null: both passes dereference them.
void SetActiveEach(std::span<SceneObject* const> objects, bool active) {
    Prefetch(objects);
    for (SceneObject* o : objects) o->SetActive(active);
}

// ---- hierarchy ------------------------------------------------------------------------------

Scene* SceneObject::OwnerScene() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

SceneObject& SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// An object counts as its own child here, which is how SetParent also refuses to make an object
// its own parent.
bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (o == &ancestor) return true;
    }
    return false;
}

// Leaves the object with neither parent nor scene, so the caller has to link it again.
void SceneObject::DetachFromParent() {
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else if (scene_) {
        scene_->RemoveRoot(this);
        scene_ = nullptr;
    }
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    // A null parent is a no-op only for an object that is already a root of a scene; one that has
    // neither parent nor scene goes on and gains a scene.
    if (parent == parent_ && (parent || scene_)) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("object " + Path() + " cannot become a child of its own descendant " +
                   parent->Path());
        return;
    }
    // The world values and the scene all depend on the old chain of parents, so they are read
    // before it is cut.
    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const Vec3 worldScale = LossyScale();
    Scene* scene = OwnerScene();
    DetachFromParent();
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
    } else {
        scene_ = scene ? scene : &Engine::Current().ActiveScene();
        scene_->AddRoot(this);
    }
    // Needed even when keepWorld is false: the local values stay as they are, but the world caches
    // of the whole subtree now follow another parent.
    Reparented();
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Dividing per axis gives local scale 3 for world scale 6 under a parent of 2, and 0 under
        // a parent of 0. It is not exact when the object is rotated against an unevenly scaled
        // parent.
        const Vec3 parentScale = parent ? parent->LossyScale() : Vec3(1);
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)});
    }
    Lifecycle::Refresh(*this);
}

SceneObject* SceneObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[index];
}

int SceneObject::SiblingIndex() const {
    // An object with neither parent nor scene searches its own children, does not find itself and
    // so reports 0.
    const std::vector<SceneObject*>& list = parent_  ? parent_->children_
                                            : scene_ ? scene_->roots_
                                                     : children_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    std::vector<SceneObject*>* list = parent_  ? &parent_->children_
                                      : scene_ ? &scene_->roots_
                                               : nullptr;
    if (!list) return;
    std::erase(*list, this);
    // The index counts positions after the removal: moving A to 2 in A, B, C leaves B, C, inserts
    // at the end and gives B, C, A. Larger values also end up last.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, this);
}

// Empty parts are skipped, so "/A//B/" equals "A/B", and an empty path returns this object. The
// first live match is final: if two children are called A and only the second has a B, "A/B"
// returns null.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* o = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        for (SceneObject* child : o->children_) {
            if (child->name_ == part && !child->IsDestroyed()) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        o = next;
    }
    return const_cast<SceneObject*>(o);
}

std::string SceneObject::Path() const {
    std::string path = "/" + name_;
    for (const SceneObject* o = parent_; o; o = o->parent_) path = "/" + o->name_ + path;
    return path;
}

// ---- transform ------------------------------------------------------------------------------

namespace {

// A flattened axis has no inverse; zero keeps infinities out of the inverse matrix.
float InverseOrZero(float s) {
    return s == 0.0f ? 0.0f : 1.0f / s;
}

}  // namespace

void SceneObject::SetLocalRotation(Quat q) {
    const Quat unit = glm::normalize(q);
    if (SameBits(unit, localRotation_)) return;
    localRotation_ = unit;
    LocalChanged();
}

Vec3 SceneObject::LocalEulerAngles() const {
    return QuatToEuler(localRotation_);
}

void SceneObject::SetLocalEulerAngles(Vec3 degrees) {
    const Quat q = EulerToQuat(degrees);
    // Stored without normalizing, unlike in SetLocalRotation, so this relies on EulerToQuat
    // returning a unit quaternion.
    if (SameBits(q, localRotation_)) return;
    localRotation_ = q;
    LocalChanged();
}

// Leaves this object's own placementVersion_ alone, unlike InvalidateWorld.
void SceneObject::MarkSubtreeStale() {
    worldStale_ = true;
    inverseStale_ = true;
    InvalidateChildren();
}

void SceneObject::InvalidateWorld() {
    // Rebuilding a cache refreshes the same cache in the parent, so a fresh child implies a fresh
    // parent. With both flags set here, everything below is stale already and the walk can stop.
    // With only one set, descendants may still hold a fresh copy of the other.
    if (worldStale_ && inverseStale_) return;
    // A stale world placement has not been read since its last change, which already moved
    // the version on.
    if (!worldStale_) ++placementVersion_;
    worldStale_ = true;
    inverseStale_ = true;
    InvalidateChildren();
}

void SceneObject::InvalidateChildren() {
    if (children_.size() > 1) Prefetch(children_);
    for (SceneObject* child : children_) child->InvalidateWorld();
}

// Has no early exit, as hierarchyVersion_ must advance in every descendant, even where the caches
// are already stale.
void SceneObject::Reparented() {
    ++hierarchyVersion_;
    ++placementVersion_;
    worldStale_ = true;
    inverseStale_ = true;
    for (SceneObject* child : children_) child->Reparented();
}

void SceneObject::UpdateWorld() const {
    // T R S written out: the rotation's columns times the scale, the position last. The same
    // values as multiplying the three matrices (whose extra terms are products with zero), so
    // the cache agrees with a walk from the root but for the sign of a zero.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    Mat4 local;
    local[0] = Vec4(r[0] * localScale_.x, 0.0f);
    local[1] = Vec4(r[1] * localScale_.y, 0.0f);
    local[2] = Vec4(r[2] * localScale_.z, 0.0f);
    local[3] = Vec4(localPosition_, 1.0f);
    if (parent_) {
        // This call must come first: it refreshes the parent's worldRotation_, which the next line
        // reads directly. Normalizing there keeps rounding errors from building up along deep
        // chains.
        toWorld_ = parent_->LocalToWorld() * local;
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
        toWorld_ = local;
        worldRotation_ = localRotation_;
    }
    worldStale_ = false;
}

void SceneObject::UpdateInverse() const {
    // (T R S)^-1 = S^-1 R^T T^-1: rows of the rotation divided by the scale, then the
    // position taken back through them.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    const Vec3 inverseScale(InverseOrZero(localScale_.x), InverseOrZero(localScale_.y),
                            InverseOrZero(localScale_.z));
    glm::mat3 m;
    for (int col = 0; col < 3; ++col) {
        // glm indexes the column first, so the swapped indices transpose the rotation.
        for (int row = 0; row < 3; ++row) m[col][row] = r[row][col] * inverseScale[row];
    }
    Mat4 local(m);
    // With no rotation, position x 3 and scale 2, this is -1.5, so parent-space x 5 maps to 2.5 -
    // 1.5 = 1.
    local[3] = Vec4(-(m * localPosition_), 1.0f);
    // The reverse of the order in UpdateWorld: the parent's transform is undone first.
    toLocal_ = parent_ ? local * parent_->WorldToLocal() : local;
    inverseStale_ = false;
}

Quat SceneObject::ParentRotation() const {
    return parent_ ? parent_->Rotation() : Quat(1, 0, 0, 0);
}

// The reference points at the cache, so a later rebuild changes what the caller sees; copy it to
// keep a value.
const Mat4& SceneObject::LocalToWorld() const {
    if (worldStale_) UpdateWorld();
    return toWorld_;
}

const Mat4& SceneObject::WorldToLocal() const {
    if (inverseStale_) UpdateInverse();
    return toLocal_;
}

Vec3 SceneObject::Position() const {
    if (!parent_) return localPosition_;
    return Vec3(parent_->LocalToWorld() * Vec4(localPosition_, 1.0f));
}

void SceneObject::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? Vec3(parent_->WorldToLocal() * Vec4(world, 1.0f)) : world);
}

Quat SceneObject::Rotation() const {
    // A root answers without clearing worldStale_, so its worldRotation_ may be out of date even
    // after this call.
    if (!parent_) return localRotation_;
    if (worldStale_) UpdateWorld();
    return worldRotation_;
}

void SceneObject::SetRotation(Quat world) {
    // World rotation is parent times local, so the parent is undone on the left.
    SetLocalRotation(glm::inverse(ParentRotation()) * glm::normalize(world));
}

Vec3 SceneObject::EulerAngles() const {
    return QuatToEuler(Rotation());
}
void SceneObject::SetEulerAngles(Vec3 degrees) {
    SetRotation(EulerToQuat(degrees));
}

Vec3 SceneObject::LossyScale() const {
    if (!parent_) return localScale_;
    // Undo the world rotation; what is left on the diagonal is the scale as far as it can be
    // told apart from rotation.
    // Only the diagonal of undo * world is wanted: each entry summed in the order the full
    // matrix product sums it, so the values are the product's to the bit.
    const glm::mat3 undo = glm::mat3_cast(glm::inverse(Rotation()));
    const Mat4& world = LocalToWorld();
    Vec3 scale;
    for (int i = 0; i < 3; ++i) {
        // An object turned 45 degrees about Z under an unrotated parent scaled (2, 1, 1) reports
        // (1.5, 1.5, 1).
        scale[i] = undo[0][i] * world[i][0] + undo[1][i] * world[i][1] + undo[2][i] * world[i][2];
    }
    return scale;
}

Vec3 SceneObject::Forward() const {
    return engine::Forward(Rotation());
}
Vec3 SceneObject::Right() const {
    return engine::Right(Rotation());
}
Vec3 SceneObject::Up() const {
    return engine::Up(Rotation());
}

void SceneObject::Translate(Vec3 motion, Space space) {
    // The motion is rotated but not scaled, so its length is in world units in either space.
    const Vec3 world = space == Space::Self ? Rotation() * motion : motion;
    SetPosition(Position() + world);
}

void SceneObject::Rotate(Vec3 eulerDegrees, Space space) {
    const Quat turn = EulerToQuat(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, below, about
        // the world's.
        SetLocalRotation(localRotation_ * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void SceneObject::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    const Vec3 dir = worldTarget - Position();
    // Closer than 1e-6 units there is no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(LookRotation(glm::normalize(dir), worldUp));
}

// For an unrotated root at x 3 with scale 2, (1, 0, 0) stays (1, 0, 0) as a direction, becomes (2,
// 0, 0) as a vector and (5, 0, 0) as a point.
Vec3 SceneObject::TransformDirection(Vec3 local) const {
    return Rotation() * local;
}
Vec3 SceneObject::TransformVector(Vec3 local) const {
    return Vec3(LocalToWorld() * Vec4(local, 0.0f));
}
Vec3 SceneObject::TransformPoint(Vec3 local) const {
    return Vec3(LocalToWorld() * Vec4(local, 1.0f));
}
Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    return Vec3(WorldToLocal() * Vec4(world, 1.0f));
}
Vec3 SceneObject::InverseTransformDirection(Vec3 world) const {
    return glm::inverse(Rotation()) * world;
}
Vec3 SceneObject::InverseTransformVector(Vec3 world) const {
    return Vec3(WorldToLocal() * Vec4(world, 0.0f));
}

// ---- components -----------------------------------------------------------------------------

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    component->exactType_ = component_types::ExactTypeOf(*component);
    allCreated_ = false;
    // Taken before the move empties the pointer; the component itself stays put when the vector
    // grows.
    Component& c = *component;
    components_.push_back(std::move(component));
    Lifecycle::ActivateAttached(c);
}

void SceneObject::SendTriggerEnter(Collider& other) {
    if (!activeInHierarchy_ || IsDestroyed()) return;
    // Indexed, with the size read anew, because a handler may attach components and reallocate the
    // vector; those added are reached in this same pass.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.IsDestroyed()) continue;
        if (Behaviour* b = c.AsBehaviour()) b->OnTriggerEnter(other);
        // A handler may have deactivated or destroyed this object, in which case the remaining
        // components are not told.
        if (!activeInHierarchy_ || IsDestroyed()) return;
    }
}

}  // namespace engine
