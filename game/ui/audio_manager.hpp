#pragma once
// The game's short sounds: four pools of ten sources used in turn (food and dead-ant sounds
// throttled to one per 0.05 s), two single sources, and the persisted master switch.

#include <array>

#include "engine/audio/audio_source.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class AudioManager : public engine::Behaviour {
  public:
    static constexpr int kPoolSize = 10;
    static constexpr float kThrottleSeconds = 0.05f;

    static inline engine::Ref<AudioManager> instance;

    engine::Ref<engine::SceneObject> getItem;  // scene values: the pools' parents
    engine::Ref<engine::SceneObject> deathAnt;
    engine::Ref<engine::SceneObject> goldMove;
    engine::Ref<engine::SceneObject> goldDrop;
    using Pool = std::array<engine::Ref<engine::AudioSource>, kPoolSize>;
    Pool getItemSet;
    Pool deathAntSet;
    Pool goldMoveSet;
    Pool goldDropSet;
    engine::Ref<engine::AudioSource> mergeBaby;   // scene value
    engine::Ref<engine::AudioSource> clearCheer;  // scene value
    int getItemCnt = 0;
    int deathAntCnt = 0;
    int goldMoveCnt = 0;
    int goldDropCnt = 0;
    bool isOnSound = true;
    bool isGetItem = false;
    bool isDeathAnt = false;

    void PlayGetItem();
    void PlayDeathAnt();
    void PlayGoldMove();
    void PlayGoldDrop();
    void PlayMergeBaby();
    void PlayClearCheer();
    void OnOffAudioSetting();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    // Plays the pool's next source; a throttled pool (with its flag) plays once per 0.05 s.
    void PlayFromPool(Pool& pool, int& counter, bool* throttle);
    // Clears the throttle flag after kThrottleSeconds of scaled time.
    engine::Routine ReleaseThrottle(bool* throttle);
    // A pool parent needs kPoolSize children with an AudioSource each.
    void CheckPoolParent(const engine::Ref<engine::SceneObject>& parent, const char* field);
    static void FillPool(const engine::Ref<engine::SceneObject>& parent, Pool& pool);
    void PlaySingle(const engine::Ref<engine::AudioSource>& source);

    engine::ReportOnce report_{*this};
};
