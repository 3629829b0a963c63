#include "engine/core/lifecycle.hpp"

#include <deque>
#include <span>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"

namespace engine {
namespace {

// Snapshots are taken into reused buffers so that activation allocates nothing once warm.
// Activations nest (a moment may activate something else), hence one buffer per depth.
struct SnapshotPool {
    std::deque<std::vector<SceneObject*>> buffers;  // deque: nesting never moves a buffer
    size_t depth = 0;
};

SnapshotPool& pool() {
    static SnapshotPool p;
    return p;
}

class Snapshot {
  public:
    Snapshot() : pool_(pool()) {
        if (pool_.buffers.size() <= pool_.depth) pool_.buffers.emplace_back();
        list_ = &pool_.buffers[pool_.depth++];
        list_->clear();
    }
    ~Snapshot() { --pool_.depth; }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    std::vector<SceneObject*>& list() { return *list_; }

  private:
    SnapshotPool& pool_;
    std::vector<SceneObject*>* list_;
};

// A stage switch walks hundreds of objects and components that nothing has touched for a
// whole stage, so most of them are out of the caches. The walks ask for what they will read
// next before they read it, so that those misses overlap instead of queueing one behind the
// other. A prefetch changes no value and cannot fault.
inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
}
// How many objects ahead the components are asked for: the moments of one object take less
// time than a miss.
constexpr size_t kComponentsAhead = 3;

}  // namespace

// The first two cache lines of an object: its flags and lists of children and components.
void Lifecycle::PrefetchObject(const SceneObject& o) {
    Prefetch(&o);
    Prefetch(reinterpret_cast<const char*>(&o) + 64);
}

void Lifecycle::PrefetchComponentLists(std::span<SceneObject* const> objects) {
    for (const SceneObject* o : objects) Prefetch(o->components_.data());
}

void Lifecycle::PrefetchComponents(std::span<SceneObject* const> objects, size_t index) {
    if (index >= objects.size()) return;
    for (const auto& c : objects[index]->components_) Prefetch(c.get());
}

bool Lifecycle::WantsActive(const SceneObject& o) {
    if (!o.activeSelf_ || o.IsDestroyed()) return false;
    if (o.parent_) return o.parent_->activeInHierarchy_;
    return o.scene_ && o.scene_->live_;
}

void Lifecycle::Collect(SceneObject& o, bool active, std::vector<SceneObject*>& out) {
    o.activeInHierarchy_ = active;
    out.push_back(&o);
    for (const SceneObject* child : o.children_) PrefetchObject(*child);
    for (SceneObject* child : o.children_) {
        if (child->activeSelf_ && !child->IsDestroyed() && child->activeInHierarchy_ != active) {
            Collect(*child, active, out);
        }
    }
}

void Lifecycle::Refresh(SceneObject& object) {
    const bool want = WantsActive(object);
    if (want == object.activeInHierarchy_) return;
    if (object.children_.empty()) {
        // A leaf (a food item, a gold piece): its snapshot is itself.
        object.activeInHierarchy_ = want;
        SceneObject* const self[] = {&object};
        if (want) {
            RunActivation(self);
        } else {
            RunDeactivation(self);
        }
        return;
    }
    Snapshot snap;
    Collect(object, want, snap.list());
    if (want) {
        RunActivation(snap.list());
    } else {
        RunDeactivation(snap.list());
    }
}

// The scene's live_ flag must be set beforehand, because WantsActive reads it for each root. All
// roots share one list, so creation in the last root precedes enabling in the first.
void Lifecycle::ActivateScene(Scene& scene) {
    Snapshot snap;
    const std::vector<SceneObject*> roots = scene.roots_;
    for (SceneObject* root : roots) {
        if (WantsActive(*root) && !root->activeInHierarchy_) Collect(*root, true, snap.list());
    }
    RunActivation(snap.list());
}

void Lifecycle::DeactivateScene(Scene& scene) {
    Snapshot snap;
    const std::vector<SceneObject*> roots = scene.roots_;
    for (SceneObject* root : roots) {
        if (root->activeInHierarchy_) Collect(*root, false, snap.list());
    }
    RunDeactivation(snap.list());
}

void Lifecycle::RunActivation(std::span<SceneObject* const> objects) {
    PrefetchComponentLists(objects);
    for (size_t k = 0; k < kComponentsAhead; ++k) PrefetchComponents(objects, k);
    // Indexes, not iterators: a moment may add components or activate other subtrees.
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        PrefetchComponents(objects, i + kComponentsAhead);
        if (o.allCreated_) continue;  // shown before and given no component since
        size_t c = 0;
        for (; c < o.components_.size(); ++c) {
            if (!o.activeInHierarchy_) break;
            Component& comp = *o.components_[c];
            if (comp.created_ || comp.IsDestroyed()) continue;
            comp.created_ = true;
            comp.OnCreate();
        }
        o.allCreated_ = c == o.components_.size();
    }
    Engine& engine = Engine::Current();
    for (size_t k = 0; k < kComponentsAhead; ++k) PrefetchComponents(objects, k);
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        PrefetchComponents(objects, i + kComponentsAhead);
        for (size_t c = 0; c < o.components_.size(); ++c) {
            if (!o.activeInHierarchy_) break;
            Update(*o.components_[c], engine);
        }
    }
}

void Lifecycle::RunDeactivation(std::span<SceneObject* const> objects) {
    Engine& engine = Engine::Current();
    PrefetchComponentLists(objects);
    for (size_t k = 0; k < kComponentsAhead; ++k) PrefetchComponents(objects, k);
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        PrefetchComponents(objects, i + kComponentsAhead);
        if (o.activeInHierarchy_) continue;  // re-activated by an earlier moment
        // No routine can start on an inactive object, so one whose behaviours had none left
        // after their disabled moments needs no second look.
        bool routines = false;
        for (size_t c = 0; c < o.components_.size(); ++c) {
            Component& comp = *o.components_[c];
            Update(comp, engine);
            if (o.activeInHierarchy_) break;
            const Behaviour* b = comp.AsBehaviour();
            routines = routines || (b && b->runningRoutines_ > 0);
        }
        if (o.activeInHierarchy_ || !routines) continue;
        for (size_t c = 0; c < o.components_.size(); ++c) {
            Behaviour* b = o.components_[c]->AsBehaviour();
            if (b && b->runningRoutines_ > 0) b->StopAllRoutines();
        }
    }
}

void Lifecycle::UpdateComponent(Component& c) {
    Update(c, Engine::Current());
}

inline void Lifecycle::Update(Component& c, Engine& engine) {
    if (c.IsDestroyed()) return;
    const bool want = c.enabled_ && c.created_ && c.object_->activeInHierarchy_;
    if (want == c.effective_) return;
    c.effective_ = want;
    Behaviour* b = c.AsBehaviour();
    if (want) {
        if (b) engine.OnBehaviourEnabled(*b);
        c.OnEnable();
    } else {
        if (b) engine.OnBehaviourDisabled(*b);
        c.OnDisable();
    }
}

// For a parent P with child C the order is P.OnDisable, C.OnDisable, C.OnDestroy, P.OnDestroy.
// Components never created get no destroy moment.
void Lifecycle::RunDestroyMoments(SceneObject& o) {
    for (const auto& c : o.components_) {
        if (c->effective_) {
            c->effective_ = false;
            c->OnDisable();
        }
    }
    for (SceneObject* child : o.children_) RunDestroyMoments(*child);
    for (const auto& c : o.components_) {
        if (c->created_) c->OnDestroy();
    }
}

// On an inactive object nothing happens yet; RunActivation creates the component when the object
// becomes active. The update follows OnCreate so that a component disabling itself there is never
// enabled.
void Lifecycle::ActivateAttached(Component& c) {
    if (!c.object_->activeInHierarchy_ || c.IsDestroyed()) return;
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    UpdateComponent(c);
}

}  // namespace engine
