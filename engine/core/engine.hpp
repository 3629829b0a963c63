#pragma once
// The engine: one frame loop, the scenes, the clocks and the services of the current run.
// One engine exists at a time (tests make one each); game code reaches it through
// Engine::Current() or the small facades (Time, Objects, ...).

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/routine_scheduler.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/time.hpp"
#include "engine/math/types.hpp"

namespace engine {

// Where systems (input, services, physics, tweens) join the frame; see engine.cpp.
enum class Phase : uint8_t { Input, Services, PhysicsWorld, Tweens, EndOfFrame };

// Anything owned by the engine and found by type through Engine::Service<T>().
class Service {
  public:
    virtual ~Service() = default;
};

// A service that takes part in the frame loop.
class System : public Service {
  public:
    virtual void OnPhase(Phase) {}
    // The active scene is about to go; its objects still exist.
    virtual void OnSceneUnloading() {}
    // After the behaviours have had their focus or quit moment.
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
};

// Builds a scene's objects into a scene that is not live yet (no moments run). Returns false,
// after logging the reason, when the scene cannot be built.
using SceneBuilder = std::function<bool(Scene& into)>;

class AsyncSceneLoad {
  public:
    AsyncSceneLoad() = default;
    // 0 to 0.9 while loading; 0.9 while held; 1 once activated.
    float Progress() const;
    bool IsDone() const;
    bool AllowsActivation() const;
    void AllowActivation(bool allow);
    bool IsValid() const { return state_ != nullptr; }

  private:
    friend class Engine;
    struct State;
    std::shared_ptr<State> state_;
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Inline: components reach the engine on every moment, thousands of times in a stage switch.
    static Engine& Current() {
        assert(current_ && "no engine: create an engine::Engine before using engine objects");
        return *current_;
    }
    static bool HasCurrent() { return current_ != nullptr; }

    // ---- frames -------------------------------------------------------------------------
    // Runs one frame whose raw frame time is `frameTime` seconds (clamped to the maximum).
    void Step(float frameTime);
    void RunFrames(int count, float frameTime);
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    // Where real time comes from; by default it is the sum of the raw frame times, which
    // keeps headless runs deterministic. The app sets a monotonic clock when it has a window.
    void SetRealClock(std::function<double()> secondsSinceStart);
    // Where waits on the world outside the process (CallAfterRealSeconds: a server's retry
    // pause) take their time from; by default the real-time clock above. The app sets the
    // process's monotonic clock in every mode, so that such a wait lasts its seconds at a real
    // server even while headless frames are simulated faster than real time.
    void SetOutsideClock(std::function<double()> secondsSinceStart);

    // ---- objects ------------------------------------------------------------------------
    // A new active object in the active scene (or under `parent`).
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // A new object in a scene that is being built (no moments until the scene goes live).
    SceneObject* CreateObjectIn(Scene& scene, std::string name, SceneObject* parent = nullptr);
    // Marks the object (and its subtree) or component for destruction: from now on it gets no
    // moments, contacts or callbacks and references to it read empty; at the end of the frame
    // enabled behaviours get their disabled moment and the memory is freed.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Copies a template subtree with its components and their registered field values;
    // references inside the subtree point into the copy. The copy's active flag is the
    // template's; an active copy runs its creation and enabled moments before this returns.
    SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    // Moves a root object into the scene that survives scene loads.
    void KeepAcrossSceneLoads(SceneObject* object);
    // By path from the roots of the active scene, then of the surviving scene.
    SceneObject* FindObject(std::string_view path) const;
    template <class T>
    T* FindComponent() const {
        if (T* t = active_->FindComponent<T>()) return t;
        return persistent_->FindComponent<T>();
    }

    // ---- scenes -------------------------------------------------------------------------
    // Scenes are listed once; index 0 is the boot scene.
    int AddScene(std::string name, SceneBuilder builder);
    int SceneCount() const { return static_cast<int>(catalog_.size()); }
    int SceneIndex(std::string_view name) const;
    Scene& ActiveScene() { return *active_; }
    Scene& SurvivingScene() { return *persistent_; }
    // Loads at once: the current scene is replaced before this returns. Returns false (with an
    // error logged) for an unknown scene or a scene that fails to build.
    bool LoadScene(int index);
    bool LoadScene(std::string_view name);
    // Replaces the current scene at the end of this frame.
    void LoadSceneAtEndOfFrame(int index);
    // Builds the scene over `AsyncLoadSeconds()` of real time; the switch happens at the end
    // of the first frame in which the load is complete and activation is allowed.
    AsyncSceneLoad LoadSceneAsync(int index);
    AsyncSceneLoad LoadSceneAsync(std::string_view name);
    void SetAsyncLoadSeconds(double seconds) { asyncLoadSeconds_ = seconds; }
    double AsyncLoadSeconds() const { return asyncLoadSeconds_; }

    // ---- application events -------------------------------------------------------------
    void SendFocus(bool focused);
    void SendQuit();

    // ---- routines that no behaviour owns ------------------------------------------------
    RoutineScheduler& Routines() { return routines_; }
    // Starts a routine owned by the engine itself; it survives scene switches.
    Routine StartHostRoutine(Routine routine);
    // Calls `fn` once `seconds` have passed on the outside clock (on the main thread, in the
    // routine phase of the first frame after that); survives scene switches.
    Routine CallAfterRealSeconds(double seconds, std::function<void()> fn);

    // ---- services -----------------------------------------------------------------------
    // Found by a number each service type gets on first use, not by hashing its type: the
    // components of a whole stage look theirs up as they are enabled.
    template <class T>
    T& GetService() {
        if (T* found = FindService<T>()) return *found;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddService(std::type_index(typeid(T)), ServiceNumber<T>(), std::move(owned));
        return ref;
    }
    template <class T>
    T* FindService() const {
        const uint32_t number = ServiceNumber<T>();
        return number < byNumber_.size() ? static_cast<T*>(byNumber_[number]) : nullptr;
    }
    // Installs a given implementation (a test double, a desktop backend) under type T.
    template <class T>
    T& SetService(std::unique_ptr<T> service) {
        T& ref = *service;
        AddService(std::type_index(typeid(T)), ServiceNumber<T>(), std::move(service));
        return ref;
    }

    // Behaviours currently stepped each frame (enabled, active, started).
    size_t SteppedBehaviourCount() const;

  private:
    friend class Lifecycle;
    friend class SceneObject;
    friend class Component;
    friend class Behaviour;
    friend class AsyncSceneLoad;

    static inline Engine* current_ = nullptr;

    struct CatalogEntry {
        std::string name;
        SceneBuilder build;
    };
    struct PendingSwitch;

    static uint32_t NewServiceNumber();
    template <class T>
    static uint32_t ServiceNumber() {
        static const uint32_t number = NewServiceNumber();
        return number;
    }
    void AddService(std::type_index type, uint32_t number, std::unique_ptr<Service> service);
    void RunPhase(Phase phase);
    void RunPendingStarts();
    void StepBehaviours(bool physics);
    void EndOfFrame();
    void FlushDestroyed();
    void SwitchTo(std::unique_ptr<Scene> scene);
    std::unique_ptr<Scene> BuildScene(int index);
    void UnloadScene(Scene& scene);
    void DestroyNow(SceneObject* object);
    // Freed some other way (its scene went) before the end-of-frame flush got to it.
    void ForgetDoomed(const SceneObject* object);
    void ForgetDoomed(const Component* component);
    SceneObject* InstantiatePlaced(const SceneObject& original, SceneObject* parent,
                                   const Vec3* position, const Quat* rotation);
    void AdvanceAsyncLoads();

    void OnBehaviourEnabled(Behaviour& b);
    void OnBehaviourDisabled(Behaviour& b);
    void AddStepped(Behaviour& b, int64_t sinceFrame);
    void RemoveStepped(Behaviour& b);

    Clock clock_;
    RoutineScheduler routines_{clock_};
    std::function<double()> realClock_;
    std::function<double()> outsideClock_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<CatalogEntry> catalog_;
    struct OwnedService {
        std::unique_ptr<Service> service;
        uint32_t number = 0;
    };
    std::unordered_map<std::type_index, OwnedService> services_;
    std::vector<Service*> byNumber_;             // by ServiceNumber; null where none is installed
    std::vector<std::type_index> serviceOrder_;  // creation order; destroyed in reverse
    std::vector<System*> systems_;

    std::vector<Behaviour*> stepped_;
    bool steppedHoles_ = false;
    std::vector<Behaviour*> pendingStarts_;
    std::vector<SceneObject*> destroyObjects_;  // marked roots, freed at the end of the frame
    std::vector<Component*> destroyComponents_;

    std::unique_ptr<PendingSwitch> pendingSwitch_;
    std::vector<std::shared_ptr<AsyncSceneLoad::State>> asyncLoads_;
    double asyncLoadSeconds_ = 0;
    double physicsAccumulator_ = 0;
    bool quitSent_ = false;
};

// Short forms for game code.
inline SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr) {
    return Engine::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(SceneObject* object) {
    Engine::Current().Destroy(object);
}
inline void Destroy(Component* component) {
    Engine::Current().Destroy(component);
}
inline SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr) {
    return Engine::Current().Instantiate(original, parent);
}
inline SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                SceneObject* parent = nullptr) {
    return Engine::Current().Instantiate(original, position, rotation, parent);
}

}  // namespace engine
