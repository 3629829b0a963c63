#pragma once
// A ring of 20 worker ants that carry rock pieces off the road.

#include <array>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"

class AntWorker;

class WorkerManager : public engine::Behaviour {
  public:
    static constexpr int kPoolSize = 20;

    static inline engine::Ref<WorkerManager> instance;

    engine::Ref<engine::SceneObject> worker;  // scene value: the template
    std::array<engine::Ref<AntWorker>, kPoolSize> workers;
    int cnt = 0;

    void OnWork(engine::Vec3 babyPos, engine::SceneObject* rockTr);

  protected:
    void OnCreate() override;

  private:
    engine::ReportOnce report_{*this};
};
