#include "engine/core/engine.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/lifecycle.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene_switch.hpp"
#include "engine/core/statics.hpp"
#include "engine/log/log.hpp"

// ---------------------------------------------------------------------------------------------
// The frame loop. One call of Engine::Step runs, in this order:
//
//   1. clocks      frame count + 1; unscaled delta = min(frame time, maximum delta);
//                  delta = unscaled delta x time scale (a scale set during the previous
//                  frame applies now); scaled, unscaled and real clocks advance.
//   2. Input       input systems read the pointer for this frame.
//   3. Services    platform services hand over results that arrived since the last frame
//                  (ad events, HTTP completions): every callback runs on this thread, here.
//   4. first frame behaviours enabled since the last frame that never ran get their
//                  before-first-frame moment, in the order they were enabled.
//   5. physics     zero or more fixed steps of 0.02 s of scaled time (none at time scale 0):
//                  each runs the per-step moment of every stepped behaviour, then the
//                  physics world, which moves bodies and sends trigger entries.
//   6. frame       the per-frame moment of every stepped behaviour.
//   7. Tweens      tweens advance; they go before routines so that a tween and a wait of
//                  equal length started together end with the tween complete first.
//   8. routines    every routine whose wait is over resumes, in start order.
//   9. EndOfFrame  end-of-frame systems; then objects marked for destruction get their
//                  disabled moment and are freed; then a pending scene switch happens.
//
// Stepped behaviours are those enabled, on an active object and past their first frame. One
// enabled during a phase first steps in the next frame; one disabled is skipped at once.
// ---------------------------------------------------------------------------------------------

namespace engine {

Engine::Engine() {
    assert(!current_ && "only one engine may exist at a time");
    current_ = this;
    ResetAllStatics();
    active_ = std::make_unique<Scene>("Untitled");
    active_->live_ = true;
    persistent_ = std::make_unique<Scene>("Surviving");
    persistent_->live_ = true;
}

Engine::~Engine() {
    pendingSwitch_.reset();
    asyncLoads_.clear();
    UnloadScene(*active_);
    UnloadScene(*persistent_);
    active_.reset();
    persistent_.reset();
    systems_.clear();
    // Services go in the reverse order of their creation: later ones may use earlier ones.
    // Each is out of the lookup before its destructor runs, as it was out of the map.
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) {
        auto found = services_.find(*it);
        if (found == services_.end()) continue;
        byNumber_[found->second.number] = nullptr;
        services_.erase(found);
    }
    services_.clear();
    byNumber_.clear();
    current_ = nullptr;
}

uint32_t Engine::NewServiceNumber() {
    static uint32_t count = 0;
    return count++;
}

void Engine::AddService(std::type_index type, uint32_t number, std::unique_ptr<Service> service) {
    Service* raw = service.get();
    auto it = services_.find(type);
    if (it != services_.end()) {
        std::erase(serviceOrder_, type);
        std::erase(systems_, dynamic_cast<System*>(it->second.service.get()));
    }
    // The replaced service (if any) goes as the map entry is overwritten; the lookup already
    // points at the new one.
    if (byNumber_.size() <= number) byNumber_.resize(number + 1, nullptr);
    byNumber_[number] = raw;
    OwnedService& slot = services_[type];
    std::unique_ptr<Service> replaced = std::move(slot.service);
    slot = {std::move(service), number};
    serviceOrder_.push_back(type);
    if (auto* system = dynamic_cast<System*>(raw)) systems_.push_back(system);
    replaced.reset();
}

void Engine::SetRealClock(std::function<double()> secondsSinceStart) {
    realClock_ = std::move(secondsSinceStart);
}

void Engine::SetOutsideClock(std::function<double()> secondsSinceStart) {
    outsideClock_ = std::move(secondsSinceStart);
}

// ---- frames ---------------------------------------------------------------------------------

void Engine::Step(float frameTime) {
    if (frameTime < 0) frameTime = 0;
    Clock& c = clock_;
    ++c.frame;
    c.unscaledDelta = std::min(frameTime, c.maximumDelta);
    c.delta = c.unscaledDelta * c.timeScale;
    c.scaledTime += c.delta;
    c.unscaledTime += c.unscaledDelta;
    c.realTime = realClock_ ? realClock_() : c.realTime + frameTime;

    RunPhase(Phase::Input);
    RunPhase(Phase::Services);
    RunPendingStarts();

    physicsAccumulator_ += c.delta;
    const float frameDelta = c.delta;
    while (physicsAccumulator_ >= c.fixedDelta - kTimeEpsilon && c.fixedDelta > 0) {
        physicsAccumulator_ -= c.fixedDelta;
        c.inPhysicsStep = true;
        c.delta = c.fixedDelta;
        StepBehaviours(true);
        RunPhase(Phase::PhysicsWorld);
        c.inPhysicsStep = false;
        c.delta = frameDelta;
    }
    if (physicsAccumulator_ < 0) physicsAccumulator_ = 0;

    StepBehaviours(false);
    RunPhase(Phase::Tweens);
    routines_.Tick();
    AdvanceAsyncLoads();
    RunPhase(Phase::EndOfFrame);
    EndOfFrame();
}

void Engine::RunFrames(int count, float frameTime) {
    for (int i = 0; i < count; ++i) Step(frameTime);
}

void Engine::RunPhase(Phase phase) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPhase(phase);
}

void Engine::RunPendingStarts() {
    // Indexes: a first-frame moment may enable further behaviours, which start in this pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i];
        if (!b) continue;
        b->pendingStart_ = false;
        b->pendingIndex_ = -1;
        if (b->started_ || !b->IsActiveAndEnabled() || b->IsDestroyed()) continue;
        b->started_ = true;
        b->OnFirstFrame();
        if (b->IsActiveAndEnabled() && !b->IsDestroyed() && b->liveIndex_ < 0) {
            AddStepped(*b, clock_.frame - 1);
        }
    }
    pendingStarts_.clear();
}

void Engine::StepBehaviours(bool physics) {
    const size_t count = stepped_.size();
    const int64_t frame = clock_.frame;
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = stepped_[i];
        if (!b || b->liveSinceFrame_ >= frame) continue;
        if (physics) {
            b->OnPhysicsStep();
        } else {
            b->OnFrame();
        }
    }
}

void Engine::OnBehaviourEnabled(Behaviour& b) {
    if (!b.started_) {
        if (!b.pendingStart_) {
            b.pendingStart_ = true;
            b.pendingIndex_ = static_cast<int32_t>(pendingStarts_.size());
            pendingStarts_.push_back(&b);
        }
        return;
    }
    AddStepped(b, clock_.frame);
}

void Engine::OnBehaviourDisabled(Behaviour& b) {
    RemoveStepped(b);
}

void Engine::AddStepped(Behaviour& b, int64_t sinceFrame) {
    if (b.liveIndex_ >= 0) return;
    b.liveIndex_ = static_cast<int32_t>(stepped_.size());
    b.liveSinceFrame_ = sinceFrame;
    stepped_.push_back(&b);
}

void Engine::RemoveStepped(Behaviour& b) {
    if (b.pendingStart_) {
        pendingStarts_[b.pendingIndex_] = nullptr;
        b.pendingStart_ = false;
        b.pendingIndex_ = -1;
    }
    if (b.liveIndex_ < 0) return;
    stepped_[b.liveIndex_] = nullptr;
    b.liveIndex_ = -1;
    steppedHoles_ = true;
}

size_t Engine::SteppedBehaviourCount() const {
    return static_cast<size_t>(std::count_if(stepped_.begin(), stepped_.end(),
                                             [](const Behaviour* b) { return b != nullptr; }));
}

void Engine::EndOfFrame() {
    FlushDestroyed();
    if (steppedHoles_) {
        size_t out = 0;
        for (Behaviour* b : stepped_) {
            if (!b) continue;
            b->liveIndex_ = static_cast<int32_t>(out);
            stepped_[out++] = b;
        }
        stepped_.resize(out);
        steppedHoles_ = false;
    }
    if (pendingSwitch_) {
        std::unique_ptr<PendingSwitch> request = std::move(pendingSwitch_);
        std::unique_ptr<Scene> next;
        if (request->async) {
            next = std::move(request->async->scene);
        } else if (request->prebuilt) {
            next = std::move(request->prebuilt);
        } else {
            next = BuildScene(request->index);
        }
        if (next) SwitchTo(std::move(next));
        if (request->async) {
            request->async->done = true;
            request->async->progress = 1;
        }
    }
}

// ---- objects --------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
    auto* o = new SceneObject(std::move(name));
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    } else {
        active_->AddRoot(o);
    }
    Lifecycle::Refresh(*o);
    return o;
}

SceneObject* Engine::CreateObjectIn(Scene& scene, std::string name, SceneObject* parent) {
    auto* o = new SceneObject(std::move(name));
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    } else {
        scene.AddRoot(o);
    }
    Lifecycle::Refresh(*o);
    return o;
}

void Engine::Destroy(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    // Mark everything below, components first, so no moment reaches any of it from here on.
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->components_) {
            if (Behaviour* b = c->AsBehaviour()) {
                RemoveStepped(*b);
                b->StopAllRoutines();
            }
            c->MarkDestroyed();
        }
        o->MarkDestroyed();
        for (SceneObject* child : o->children_) stack.push_back(child);
    }
    destroyObjects_.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    if (Behaviour* b = component->AsBehaviour()) {
        RemoveStepped(*b);
        b->StopAllRoutines();
    }
    component->MarkDestroyed();
    destroyComponents_.push_back(component);
}

void Engine::FlushDestroyed() {
    // Moments run while every doomed object still exists; the memory goes afterwards. A
    // disabled or destroy moment may destroy more, which joins this flush.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        std::vector<Component*> components;
        components.swap(destroyComponents_);
        for (Component* c : components) {
            if (c->effective_) {
                c->effective_ = false;
                c->OnDisable();
            }
            if (c->created_) c->OnDestroy();
        }
        for (Component* c : components) {
            auto& list = c->object_->components_;
            auto it =
                std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
        std::vector<SceneObject*> objects;
        objects.swap(destroyObjects_);
        // A root whose ancestor is also going is freed with that ancestor.
        std::erase_if(objects, [&](SceneObject* o) {
            return std::any_of(objects.begin(), objects.end(), [&](SceneObject* other) {
                return other != o && o->IsChildOf(*other);
            });
        });
        for (SceneObject* o : objects) Lifecycle::RunDestroyMoments(*o);
        for (SceneObject* o : objects) DestroyNow(o);
    }
}

void Engine::ForgetDoomed(const SceneObject* object) {
    std::erase(destroyObjects_, object);
}

void Engine::ForgetDoomed(const Component* component) {
    std::erase(destroyComponents_, component);
}

void Engine::DestroyNow(SceneObject* object) {
    object->DetachFromParent();
    delete object;
}

void Engine::KeepAcrossSceneLoads(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    if (object->parent_) object->SetParent(nullptr, true);
    if (object->scene_ == persistent_.get()) return;
    if (object->scene_) object->scene_->RemoveRoot(object);
    persistent_->AddRoot(object);
    object->survivesSceneLoad_ = true;
    Lifecycle::Refresh(*object);
}

SceneObject* Engine::FindObject(std::string_view path) const {
    if (SceneObject* o = active_->Find(path)) return o;
    return persistent_->Find(path);
}

}  // namespace engine
