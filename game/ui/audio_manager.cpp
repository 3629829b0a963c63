/*
 * Plays short sounds either from pools, whose sources take turns so that quick repeats can
 * overlap, or from single sources. OnCreate loads the sound switch and checks the scene values,
 * and OnFirstFrame fills the pools that PlayFromPool then walks through. The play methods do
 * nothing while isOnSound is false.
 */
#include "game/ui/audio_manager.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/settings/settings.hpp"

namespace {
constexpr const char* kIsSoundKey = "IsSound";  // 0 sound on, 1 off
}

void AudioManager::OnCreate() {
    if (!instance) instance = this;
    isOnSound = engine::Settings::Store().GetInt(kIsSoundKey, 0) == 0;

    CheckPoolParent(getItem, "getItem");
    CheckPoolParent(deathAnt, "deathAnt");
    CheckPoolParent(goldMove, "goldMove");
    CheckPoolParent(goldDrop, "goldDrop");
    if (!mergeBaby) report_.Error("mergeBaby is empty (the merge sound's source)");
    if (!clearCheer) report_.Error("clearCheer is empty (the clear cheer's source)");
}

// Stops at the first bad child, so a parent with several gaps gives one message. Nothing is
// disabled by a failed check.
void AudioManager::CheckPoolParent(const engine::Ref<engine::SceneObject>& parent,
                                   const char* field) {
    const engine::SceneObject* object = parent.Get();
    if (!object) {
        report_.Error(std::string(field) + " is empty (the parent of " + std::to_string(kPoolSize) +
                      " audio sources)");
        return;
    }
    for (int i = 0; i < kPoolSize; ++i) {
        const engine::SceneObject* child = object->Child(i);
        if (!child || !child->GetComponent<engine::AudioSource>()) {
            report_.Error(std::string(field) + " (" + object->Path() + ") needs " +
                          std::to_string(kPoolSize) + " children with an AudioSource each; child " +
                          std::to_string(i) + (child ? " has none" : " is missing"));
            return;
        }
    }
}

void AudioManager::OnFirstFrame() {
    FillPool(getItem, getItemSet);
    FillPool(deathAnt, deathAntSet);
    FillPool(goldMove, goldMoveSet);
    FillPool(goldDrop, goldDropSet);
}

// Writes all ten slots even without a parent, so the play code can index the pool freely and needs
// only a null test.
void AudioManager::FillPool(const engine::Ref<engine::SceneObject>& parent, Pool& pool) {
    const engine::SceneObject* object = parent.Get();
    for (int i = 0; i < kPoolSize; ++i) {
        const engine::SceneObject* child = object ? object->Child(i) : nullptr;
        // Missing sources were reported at creation; their slots stay empty and silent.
        pool[i] = child ? child->GetComponent<engine::AudioSource>() : nullptr;
    }
}

void AudioManager::PlayGetItem() {
    PlayFromPool(getItemSet, getItemCnt, &isGetItem);
}

void AudioManager::PlayDeathAnt() {
    PlayFromPool(deathAntSet, deathAntCnt, &isDeathAnt);
}

void AudioManager::PlayGoldMove() {
    PlayFromPool(goldMoveSet, goldMoveCnt, nullptr);
}

void AudioManager::PlayGoldDrop() {
    PlayFromPool(goldDropSet, goldDropCnt, nullptr);
}

void AudioManager::PlayMergeBaby() {
    PlaySingle(mergeBaby);
}

void AudioManager::PlayClearCheer() {
    PlaySingle(clearCheer);
}

// Each pool brings its own counter, and a throttled one its own flag, so one kind of sound does
// not hold back another. The flag is raised before the routine that lowers it starts; calls in
// between return without playing or advancing the counter.
void AudioManager::PlayFromPool(Pool& pool, int& counter, bool* throttle) {
    if (!isOnSound) return;
    if (throttle) {
        if (*throttle) return;
        *throttle = true;
        // Refused on an inactive manager: then nothing would ever clear the flag.
        if (!StartRoutine(ReleaseThrottle(throttle)).IsRunning()) *throttle = false;
    }
    // The counter is left one past the slot last used: after slot 9 it holds 10 and is wrapped
    // here on the next call. An empty slot still uses up its turn.
    if (counter > kPoolSize - 1) counter = 0;
    if (engine::AudioSource* source = pool[counter].Get()) source->Play();
    counter += 1;
}

// The pointer is used after the wait, so it must refer to something that lives as long as the
// routine, such as the manager's own flags.
engine::Routine AudioManager::ReleaseThrottle(bool* throttle) {
    co_await engine::WaitSeconds{kThrottleSeconds};
    *throttle = false;
}

void AudioManager::PlaySingle(const engine::Ref<engine::AudioSource>& source) {
    if (!isOnSound) return;
    if (engine::AudioSource* s = source.Get()) s->Play();
}

// The stored value is inverted: switching sound off writes 1, so a store without the key reads 0
// and starts with sound on.
void AudioManager::OnOffAudioSetting() {
    isOnSound = !isOnSound;
    engine::Settings::Store().SetInt(kIsSoundKey, isOnSound ? 0 : 1);
    engine::Settings::FlushStore();
}
