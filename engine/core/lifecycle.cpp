#include "engine/core/lifecycle.hpp"

#include <deque>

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
    Snapshot() {
        SnapshotPool& p = pool();
        if (p.buffers.size() <= p.depth) p.buffers.emplace_back();
        index_ = p.depth++;
        pool().buffers[index_].clear();
    }
    ~Snapshot() { --pool().depth; }
    std::vector<SceneObject*>& list() { return pool().buffers[index_]; }

  private:
    size_t index_;
};

}  // namespace

bool Lifecycle::WantsActive(const SceneObject& o) {
    if (!o.activeSelf_ || o.IsDestroyed()) return false;
    if (o.parent_) return o.parent_->activeInHierarchy_;
    return o.scene_ && o.scene_->live_;
}

void Lifecycle::Collect(SceneObject& o, bool active, std::vector<SceneObject*>& out) {
    o.activeInHierarchy_ = active;
    out.push_back(&o);
    for (SceneObject* child : o.children_) {
        if (child->activeSelf_ && !child->IsDestroyed() && child->activeInHierarchy_ != active) {
            Collect(*child, active, out);
        }
    }
}

void Lifecycle::Refresh(SceneObject& object) {
    const bool want = WantsActive(object);
    if (want == object.activeInHierarchy_) return;
    Snapshot snap;
    Collect(object, want, snap.list());
    if (want) {
        RunActivation(snap.list());
    } else {
        RunDeactivation(snap.list());
    }
}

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

void Lifecycle::RunActivation(const std::vector<SceneObject*>& objects) {
    // Indexes, not iterators: a moment may add components or activate other subtrees.
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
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
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        for (size_t c = 0; c < o.components_.size(); ++c) {
            if (!o.activeInHierarchy_) break;
            UpdateComponent(*o.components_[c]);
        }
    }
}

void Lifecycle::RunDeactivation(const std::vector<SceneObject*>& objects) {
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        if (o.activeInHierarchy_) continue;  // re-activated by an earlier moment
        for (size_t c = 0; c < o.components_.size(); ++c) {
            UpdateComponent(*o.components_[c]);
            if (o.activeInHierarchy_) break;
        }
        if (o.activeInHierarchy_) continue;
        for (size_t c = 0; c < o.components_.size(); ++c) {
            Behaviour* b = o.components_[c]->AsBehaviour();
            if (b && b->runningRoutines_ > 0) b->StopAllRoutines();
        }
    }
}

void Lifecycle::UpdateComponent(Component& c) {
    if (c.IsDestroyed()) return;
    const bool want = c.enabled_ && c.created_ && c.object_->activeInHierarchy_;
    if (want == c.effective_) return;
    c.effective_ = want;
    Behaviour* b = c.AsBehaviour();
    if (want) {
        if (b) Engine::Current().OnBehaviourEnabled(*b);
        c.OnEnable();
    } else {
        if (b) Engine::Current().OnBehaviourDisabled(*b);
        c.OnDisable();
    }
}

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

void Lifecycle::ActivateAttached(Component& c) {
    if (!c.object_->activeInHierarchy_ || c.IsDestroyed()) return;
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    UpdateComponent(c);
}

}  // namespace engine
