// Scene switching, template copies, application events and the routine host.

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/lifecycle.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene_switch.hpp"
#include "engine/log/log.hpp"

namespace engine {

// A default-constructed handle has no state and reads as progress 0, not done and activation not
// allowed, so callers need no null check.
float AsyncSceneLoad::Progress() const {
    return state_ ? state_->progress : 0.0f;
}
bool AsyncSceneLoad::IsDone() const {
    return state_ && state_->done;
}
bool AsyncSceneLoad::AllowsActivation() const {
    return state_ && state_->allow;
}
// The state is shared with the engine's list of loads, so AdvanceAsyncLoads sees a change here the
// next time it runs. Withholding permission delays the switch, not the building of the scene.
void AsyncSceneLoad::AllowActivation(bool allow) {
    if (state_) state_->allow = allow;
}

// ---- scenes ---------------------------------------------------------------------------------

int Engine::AddScene(std::string name, SceneBuilder builder) {
    // The returned index is the entry's position in the catalog, so the third scene added gets 2.
    catalog_.push_back(CatalogEntry{std::move(name), std::move(builder)});
    return static_cast<int>(catalog_.size()) - 1;
}

// With duplicate names the first entry wins, and a later one can be reached only by its index.
int Engine::SceneIndex(std::string_view name) const {
    for (size_t i = 0; i < catalog_.size(); ++i) {
        if (catalog_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Leaves the active scene untouched. On a bad index or a failing builder it returns null, and a
// half-built scene is freed with its unique_ptr.
std::unique_ptr<Scene> Engine::BuildScene(int index) {
    if (index < 0 || index >= SceneCount()) {
        Log::Error("no scene with index " + std::to_string(index) + " (the scene list has " +
                   std::to_string(SceneCount()) + ")");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(catalog_[index].name, index);
    if (!catalog_[index].build(*scene)) {
        Log::Error("scene \"" + catalog_[index].name +
                   "\" could not be built; the current scene stays");
        return nullptr;
    }
    return scene;
}

// Switches within the call: on a true return the old scene's objects are already deleted, so raw
// pointers into it must not be used afterwards. On false the old scene is still running.
bool Engine::LoadScene(int index) {
    std::unique_ptr<Scene> next = BuildScene(index);
    if (!next) return false;
    SwitchTo(std::move(next));
    return true;
}

bool Engine::LoadScene(std::string_view name) {
    int index = SceneIndex(name);
    if (index < 0) {
        Log::Error("no scene named \"" + std::string(name) + "\" in the scene list");
        return false;
    }
    return LoadScene(index);
}

// Only records the request, replacing a switch that is already pending. The index is not checked
// here.
void Engine::LoadSceneAtEndOfFrame(int index) {
    pendingSwitch_ = std::make_unique<PendingSwitch>();
    pendingSwitch_->index = index;
}

AsyncSceneLoad Engine::LoadSceneAsync(std::string_view name) {
    int index = SceneIndex(name);
    // The load continues with index -1, which the overload below rejects, so the caller gets a
    // handle marked failed rather than no handle.
    if (index < 0) Log::Error("no scene named \"" + std::string(name) + "\" in the scene list");
    return LoadSceneAsync(index);
}

AsyncSceneLoad Engine::LoadSceneAsync(int index) {
    AsyncSceneLoad load;
    load.state_ = std::make_shared<AsyncSceneLoad::State>();
    load.state_->index = index;
    load.state_->startedAt = clock_.realTime;
    load.state_->startedFrame = clock_.frame;
    load.state_->duration = asyncLoadSeconds_;
    if (index < 0 || index >= SceneCount()) {
        Log::Error("no scene with index " + std::to_string(index) + " to load");
        load.state_->failed = true;
        // A failed load never enters asyncLoads_, so AdvanceAsyncLoads does not touch it and its
        // progress is not advanced.
        return load;
    }
    asyncLoads_.push_back(load.state_);
    return load;
}

void Engine::AdvanceAsyncLoads() {
    for (auto& state : asyncLoads_) {
        if (state->failed || state->done) continue;
        const double elapsed = clock_.realTime - state->startedAt;
        // The frame that asks for a load is drawn before the scene is built (at the earliest
        // in the next frame), so a splash that starts loading the game is on screen first.
        const bool askedThisFrame = state->startedFrame == clock_.frame;
        // Even with a duration of 0, a load asked for in frame 50 completes in frame 51 at the
        // earliest. The epsilon keeps rounding in the clock from costing an extra frame.
        const bool complete = !askedThisFrame && elapsed >= state->duration - kTimeEpsilon;
        // The built flag makes the builder run once, although a load held back by allow comes
        // through here every frame.
        if (complete && !state->built) {
            state->scene = BuildScene(state->index);
            state->built = true;
            if (!state->scene) {
                state->failed = true;
                continue;
            }
        }
        // Progress stops at 0.9 until the switch: with a duration of 2 s it reads 0.45 after 1 s
        // and 0.9 from 2 s on. A zero duration counts as a full fraction and avoids the division.
        const double fraction =
            state->duration > 0 ? std::min(1.0, elapsed / state->duration) : 1.0;
        state->progress = static_cast<float>(0.9 * fraction);
        // There is one pending slot. A second finished load keeps its built scene and tries again
        // on a later call.
        if (complete && state->allow && !pendingSwitch_) {
            pendingSwitch_ = std::make_unique<PendingSwitch>();
            pendingSwitch_->async = state;
        }
    }
    // Failed loads are done with; the one handed to the switch is finished at the end of frame.
    std::erase_if(asyncLoads_, [&](const auto& s) {
        return s->failed || (pendingSwitch_ && pendingSwitch_->async == s);
    });
}

void Engine::UnloadScene(Scene& scene) {
    scene.live_ = false;
    Lifecycle::DeactivateScene(scene);
    FlushDestroyed();
    // Destroy moments while every leaving object still exists, then free them all.
    std::vector<SceneObject*> roots = scene.roots_;
    for (SceneObject* root : roots) {
        std::vector<SceneObject*> stack{root};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            // Components that were never created get no OnDestroy, and those already marked
            // destroyed are skipped. The stack visits a parent before its children and the last
            // child first: A with children B and C runs as A, C, B.
            for (const auto& c : o->components_) {
                if (c->created_ && !c->IsDestroyed()) c->OnDestroy();
            }
            for (SceneObject* child : o->children_) stack.push_back(child);
        }
    }
    for (SceneObject* root : scene.roots_) {
        root->scene_ = nullptr;
        delete root;
    }
    scene.roots_.clear();
}

// The order matters: systems are told while the old scene is intact, the old scene is torn down
// before the new one becomes active_, and live_ is set before activation. The argument must not be
// null; persistent_ is not touched.
void Engine::SwitchTo(std::unique_ptr<Scene> next) {
    for (System* s : systems_) s->OnSceneUnloading();
    UnloadScene(*active_);
    active_ = std::move(next);
    active_->live_ = true;
    Lifecycle::ActivateScene(*active_);
}

// ---- template copies ------------------------------------------------------------------------

namespace {

// Copies the object tree and default-made components only, recording each old-to-new pair. Field
// values wait for InstantiatePlaced, since a field may refer to an object that has not been copied
// yet.
SceneObject* CopyTree(Engine& engine, Scene& staging, const SceneObject& from, SceneObject* parent,
                      RefRemap& remap,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    SceneObject* to = engine.CreateObjectIn(staging, from.Name(), parent);
    to->SetTag(from.Tag());
    to->SetLayer(from.Layer());
    to->SetLocalPosition(from.LocalPosition());
    to->SetLocalRotation(from.LocalRotation());
    to->SetLocalScale(from.LocalScale());
    to->SetActive(from.ActiveSelf());
    remap.Add(from, *to);
    for (const auto& c : from.Components()) {
        if (c->IsDestroyed()) continue;
        const Component& original = *c;
        // Taking typeid through a reference gives the component's dynamic type, which is the key
        // its factory is registered under.
        const TypeInfo* info = Registry::Find(std::type_index(typeid(original)));
        if (!info || !info->makeComponent) {
            Log::Error("copy of " + from.Path() + ": component type " + typeid(original).name() +
                       " is not registered and was left out");
            continue;
        }
        Component* copy = to->AddComponent(info->makeComponent());
        copy->SetEnabled(c->Enabled());
        remap.Add(*c, *copy);
        pairs.emplace_back(c.get(), copy);
    }
    for (SceneObject* child : from.Children()) {
        if (!child->IsDestroyed()) CopyTree(engine, staging, *child, to, remap, pairs);
    }
    return to;
}

}  // namespace

SceneObject* Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
    return InstantiatePlaced(original, parent, nullptr, nullptr);
}

SceneObject* Engine::Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                 SceneObject* parent) {
    return InstantiatePlaced(original, parent, &position, &rotation);
}

SceneObject* Engine::InstantiatePlaced(const SceneObject& original, SceneObject* parent,
                                       const Vec3* position, const Quat* rotation) {
    // Built in a scene that is not live, so nothing runs until the copy is complete and placed.
    Scene staging("staging");
    RefRemap remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    SceneObject* copy = CopyTree(*this, staging, original, nullptr, remap, pairs);
    // By now the remap knows the whole tree. CopyFields first brings over the original's
    // references, then RemapFields redirects those that point inside the copied tree; references
    // to outside objects keep their target.
    for (auto& [from, to] : pairs) {
        const TypeInfo& info = *Registry::Find(std::type_index(typeid(*to)));
        void* dst = info.selfOf(to);
        CopyFields(info, dst, info.selfOf(const_cast<Component*>(from)));
        RemapFields(info, dst, remap);
    }
    // The copy has to leave staging before that local scene goes out of scope at the end of this
    // function.
    staging.RemoveRoot(copy);
    copy->scene_ = nullptr;
    if (parent) {
        copy->parent_ = parent;
        parent->children_.push_back(copy);
    } else {
        active_->AddRoot(copy);
    }
    // Placement follows the linking to the parent and precedes Refresh, so the copy is in its
    // final place before its lifecycle starts.
    if (position) copy->SetPosition(*position);
    if (rotation) copy->SetRotation(*rotation);
    Lifecycle::Refresh(*copy);
    return copy;
}

// ---- application events ---------------------------------------------------------------------

namespace {
template <class Fn>
void ForEachBehaviour(Scene& scene, Fn fn) {
    // Behaviours are gathered first and checked again just before each call, so one that an
    // earlier callback destroyed or disabled is skipped, and one added meanwhile is not called.
    std::vector<Behaviour*> all;
    scene.FindComponents(all);
    for (Behaviour* b : all) {
        if (!b->IsDestroyed() && b->IsActiveAndEnabled()) fn(*b);
    }
}
}  // namespace

void Engine::SendFocus(bool focused) {
    auto send = [focused](Behaviour& b) { b.OnFocus(focused); };
    ForEachBehaviour(*active_, send);
    ForEachBehaviour(*persistent_, send);
    for (System* s : systems_) s->OnApplicationFocus(focused);
}

void Engine::SendQuit() {
    if (quitSent_) return;
    // Set before the callbacks run, so an OnQuit that leads back here does not send the event
    // twice.
    quitSent_ = true;
    auto send = [](Behaviour& b) { b.OnQuit(); };
    ForEachBehaviour(*active_, send);
    ForEachBehaviour(*persistent_, send);
    for (System* s : systems_) s->OnApplicationQuit();
}

// ---- routine host ---------------------------------------------------------------------------

Routine Engine::StartHostRoutine(Routine routine) {
    routines_.Start(routine, nullptr);
    return routine;
}

namespace {
// The callback is taken by value, so it lives in the coroutine's frame across the wait; a
// reference could dangle by then.
Routine CallLater(double seconds, std::function<void()> fn) {
    co_await WaitRealSeconds{static_cast<float>(seconds)};
    fn();
}

// The outside clock is not the frame clock, so it is read once a frame, from the next one on.
Routine CallLaterOn(std::function<double()> clock, double due, std::function<void()> fn) {
    do {
        co_await NextFrame{};
    } while (clock() + kTimeEpsilon < due);
    fn();
}
}  // namespace

Routine Engine::CallAfterRealSeconds(double seconds, std::function<void()> fn) {
    if (!outsideClock_) return StartHostRoutine(CallLater(seconds, std::move(fn)));
    // The due time is fixed at the call: with the outside clock at 10 and a delay of 2, the
    // callback runs in the first later frame where the clock reaches 12, within the epsilon.
    const double due = outsideClock_() + seconds;
    return StartHostRoutine(CallLaterOn(outsideClock_, due, std::move(fn)));
}

}  // namespace engine
