#pragma once
// A ring of 30 pooled dead-ant effects, placed where ants die at the brood's current size and
// cleared at every reset and next stage.

#include <array>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"

class DeathAntSpawner : public engine::Behaviour {
  public:
    static constexpr int kPoolSize = 30;

    static inline engine::Ref<DeathAntSpawner> instance;

    engine::Ref<engine::SceneObject> antBlood;  // scene value: the template
    int cnt = 0;
    int sizeLevel = 0;
    static constexpr std::array<engine::Vec3, 3> antSizeValue{
        engine::Vec3{0.15f, 0.1f, 0.15f}, engine::Vec3{5, 5, 5}, engine::Vec3{0.15f, 0.1f, 0.15f}};

    // A dead ant for a follower lost by the player; one follower fewer on the player.
    void SpawnAnt(engine::SceneObject* dPos);
    // A dead ant for a road object; the player's count is not touched.
    void FoodSpawnAnt(engine::SceneObject* dPos);
    void SizeLevelUp();
    void ResetDeathAnt();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    // The ring step shared by both placements: past the last pool child, start again at 0.
    void WrapCount();
    void PlayDeathSound();
    // Shows the next pool child at dPos's world position, at the brood's size.
    void Place(engine::SceneObject& dPos);

    engine::ReportOnce report_{*this};
};
