#pragma once
// The road material's texture tiling by ant size, and the groups of the current stage's food
// layout that are switched as the ant grows and at the end line.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"

class LevelManager : public engine::Behaviour {
  public:
    static inline engine::Ref<LevelManager> instance;

    engine::Ref<engine::MeshRenderer> road;  // scene value
    // The road renderer's own material instance, taken at creation.
    engine::Material* roadMat = nullptr;
    // The food-layout container (FoodManager's object), taken before the first frame.
    engine::Ref<engine::SceneObject> foodSet;

    void SetRoadOffset(int offY);
    // 0 shows group 1 of the current food layout, 1 changes nothing, any other value hides
    // group `antLevel`. `player` is accepted and not read.
    void SetFoodLevel(int antLevel, engine::SceneObject* player);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    // `roadMat` as a checked reference: it reads empty once the renderer drops its instance.
    engine::Ref<engine::Material> roadMatRef_;
    engine::ReportOnce report_{*this};
};
