#pragma once
// Parts of the game scene built in code, for the rigs that build a scene around the behaviours
// they test: the managers every game scene has, the sound pools, the HUD and the player ant.
// Each builder adds its objects through a Maker; load the scene to make them live.

#include <array>
#include <functional>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/support/game_test.hpp"

namespace game_test {

// The managers every game scene has: the event hub, the stage counters, the statues (statue 0
// of `bricks` free bricks, statue 1 of five, then the completion effect, and the 24 king
// bricks) and fever mode.
struct Managers {
    EventManager* events = nullptr;
    StageManager* stage = nullptr;
    StatueManager* statue = nullptr;
    FeverManager* fever = nullptr;
};
Managers BuildManagers(Maker& make, int bricks = 10);

// The four pools of ten sources (each with a clip, so that Play counts) and the two single
// sources. `poolSize` below ten makes a bad layout.
enum Pool { kGetItem = 0, kDeathAnt = 1, kGoldMove = 2, kGoldDrop = 3 };
struct AudioRig {
    AudioManager* manager = nullptr;
    std::array<engine::SceneObject*, 4> parents{};  // getItem, deathAnt, goldMove, goldDrop

    engine::AudioSource& Source(int pool, int index) const;
    int Plays(int pool, int index) const { return Source(pool, index).PlayCount(); }
    int TotalPlays(int pool) const;
};
AudioRig BuildAudio(Maker& make, int poolSize = AudioManager::kPoolSize);

// The HUD: a canvas with both gauge groups (fill, text, icon), the fail screen, the caption,
// the hit flash, the next and fever buttons, the options panel (hidden) and the two toggles.
struct HudRig {
    UIManager* hud = nullptr;
    engine::SceneObject* babySet = nullptr;
    engine::SceneObject* goldSet = nullptr;
    engine::SceneObject* babyIcon = nullptr;
    engine::SceneObject* goldIcon = nullptr;
    engine::Image* babyFill = nullptr;
    engine::Image* goldFill = nullptr;
    engine::Text* babyText = nullptr;
    engine::Text* goldText = nullptr;
    engine::Text* levelText = nullptr;
    engine::Image* failImage = nullptr;
    engine::Image* flashImage = nullptr;
    engine::SceneObject* nextBtn = nullptr;
    engine::SceneObject* feverBtn = nullptr;
    engine::RectTransform* optionSet = nullptr;
    engine::Image* hapticBtn = nullptr;
    engine::Image* soundBtn = nullptr;
};
HudRig BuildHud(Maker& make);

// The player ant "Player" laid out as PlayerController expects: child 0 the model pivot (its
// child 0 the ant model, with the animator), 1 the fallen model (hidden), 2 the brood holder
// with its BabyReset and the followers, 3 the fever aura (hidden), 4 the gold set; a kinematic
// body, a box collider and the touch helper. Each follower is hidden and scaled to zero at
// `slot(i)`, with a BabyAnt and its animator at child 0 of child 0; each gold piece is hidden
// with a TestJump. The controller starts switched off, as on the title screen; its scene values
// other than the animator and the gold set are the caller's to set.
struct PlayerLayout {
    engine::Vec3 (*slot)(int index) = nullptr;
    int broodSize = PlayerController::kBroodSize;
    int babyWithoutAnt = -1;  // this follower has no BabyAnt
    int goldPieces = 0;
    engine::SceneObject* goldEffect = nullptr;  // each piece's landing effect
};
struct PlayerAnt {
    engine::SceneObject* object = nullptr;
    PlayerController* controller = nullptr;
    engine::SceneObject* pivot = nullptr;
    engine::SceneObject* model = nullptr;
    engine::Animator* animator = nullptr;
    engine::SceneObject* fallen = nullptr;
    engine::SceneObject* brood = nullptr;
    BabyReset* reset = nullptr;
    std::vector<engine::SceneObject*> babies;
    std::vector<BabyAnt*> ants;  // null for the follower without one
    std::vector<engine::Animator*> babyAnimators;
    engine::SceneObject* aura = nullptr;
    engine::SceneObject* goldSet = nullptr;
};
PlayerAnt BuildPlayer(Maker& make, const PlayerLayout& layout);

// A game test over the SDK doubles the managers reach for (ad mediation and haptics), whose
// scene has the managers, the sound pools and the HUD.
class GameSceneTest : public GameTest {
  protected:
    GameSceneTest();

    // Loads the managers, the sound pools, the HUD and then what `more` adds, and runs the
    // first frame.
    void Start(const std::function<void(Maker&)>& more = {});

    engine::RecordingAdMediation& sdk_;
    engine::RecordingHaptics& haptics_;
    Managers managers_;
    AudioRig audio_;
    HudRig ui_;
};

}  // namespace game_test
