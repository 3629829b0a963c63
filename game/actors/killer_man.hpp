#pragma once
// A killer that closes in on the ant once the ant passes its check: the killer carries a
// KillerMan of kind Killer, a direct child trigger one of kind Check.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class KillerMan : public engine::Behaviour {
  public:
    enum class Type { Killer = 0, Check = 1 };

    Type myType = Type::Killer;  // scene value
    engine::Ref<engine::SceneObject> targetTr;

    void StartTracking(engine::SceneObject* target);

  protected:
    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine Tracking();

    engine::ReportOnce report_{*this};
};
