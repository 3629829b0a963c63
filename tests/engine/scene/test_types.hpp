#pragma once
// Component and asset types registered for the scene tests. Probe records every moment and
// operation call, prefixed with its label (a field, so the log also shows whether fields were
// read before the moment ran); with a `material` named, its creation also records that
// material's texture as the MaterialLibrary holds it then, or that there is none.

#include <array>
#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/easing.hpp"
#include "engine/math/types.hpp"

namespace engine::scene_test {

// What every Probe did, in order; cleared by each fixture.
std::vector<std::string>& Moments();

class Marker : public Component {
  public:
    int value = 0;
};

class Probe : public Behaviour {
  public:
    std::string label = "probe";
    int count = 0;
    float speed = 0;
    bool flag = false;
    Vec3 offset{0, 0, 0};
    Rgba8 tint{};
    std::vector<int> steps;
    std::array<float, 2> range{};
    Ref<SceneObject> buddy;
    Ref<Probe> partner;
    Ref<Marker> marker;
    std::vector<Ref<SceneObject>> group;
    bool pingOnCreate = false;
    Ease ease = Ease::Linear;
    std::string material;
    Signal onPing;

    void Ping() { Record("Ping"); }
    void TakeBool(bool v) { Record(std::string("TakeBool(") + (v ? "true" : "false") + ")"); }
    void TakeInt(int v) { Record("TakeInt(" + std::to_string(v) + ")"); }
    void TakeFloat(float v);
    void TakeText(const std::string& v) { Record("TakeText(" + v + ")"); }
    void TakeObject(SceneObject* o) { Record("TakeObject(" + (o ? o->Path() : "null") + ")"); }
    void TakeProbe(Probe* p) { Record("TakeProbe(" + (p ? p->label : "null") + ")"); }

  protected:
    void OnCreate() override;
    void OnEnable() override { Record("enable"); }
    void OnDisable() override { Record("disable"); }
    void OnFirstFrame() override { Record("firstFrame"); }

  private:
    void Record(const std::string& what) { Moments().push_back(label + "." + what); }
};

struct AdUnitId {
    std::string android;
    std::string ios;
    int refreshSeconds = 0;
    std::vector<std::string> placements;
    Rgba8 accent{};
};

struct StageTable {
    std::vector<int> goals;
    float speed = 1;
    Ref<SceneObject> anchor;
};

// Safe to call from every fixture; registers once per process.
void RegisterTestTypes();

}  // namespace engine::scene_test
