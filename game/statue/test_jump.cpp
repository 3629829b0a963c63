/*
 * Turns a carried gold piece into a statue brick. StackBrick switches the claimed brick on at zero
 * scale and sends the piece jumping to it; when the jump completes, Land plays the feedback, grows
 * the brick and switches the piece off.
 */
#include "game/statue/test_jump.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/sdk/haptics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/tween/tween.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"

namespace {

constexpr int kJumps = 1;

}  // namespace

void TestJump::OnFirstFrame() {
    // The HUD's haptics button keeps this flag in step afterwards.
    isHaptic = engine::Settings::Store().GetInt("IsHaptic", 0) == 0;
    if (!effect) report_.Error("effect is not set; landings will leave no effect");
}

void TestJump::StackBrick(engine::SceneObject* target) {
    if (!target) {
        report_.Error("StackBrick without a brick; the gold piece stays where it is");
        return;
    }
    if (AudioManager* audio = report_.Need(
            AudioManager::instance, "no AudioManager instance; gold sounds are not played")) {
        audio->PlayGoldMove();
    }
    // The brick takes its place at once and grows to its own size after the landing.
    const engine::Vec3 brickScale = target->LocalScale();
    // The scale must be read before this line, as the callback needs the original value to grow
    // the brick back. Activation also marks the brick as taken for StatueManager::BrickOrder.
    target->SetLocalScale(engine::Vec3(0.0f));
    target->SetActive(true);

    engine::Tweens::LocalRotate(Object(), engine::Vec3(0.0f), kJumpSeconds)
        .SetEase(engine::Ease::OutSine);
    // The brick travels into the callback as a Ref, so one destroyed during the 0.8 s jump reaches
    // Land as null and only its growth is skipped.
    engine::Tweens::Jump(Object(), target->Position(), kJumpHeight, kJumps, kJumpSeconds)
        .SetEase(engine::Ease::OutSine)
        .OnComplete([this, brick = engine::Ref<engine::SceneObject>(target), brickScale] {
            Land(brick.Get(), brickScale);
        });
}

void TestJump::Land(engine::SceneObject* brick, engine::Vec3 brickScale) {
    if (isHaptic.Get()) {
        if (auto* haptics = engine::Engine::Current().FindService<engine::Haptics>()) {
            haptics->LightImpact();
        }
    }
    if (const engine::SceneObject* templ = effect.Get()) {
        engine::Instantiate(*templ, Object().Position(), templ->Rotation());
    }
    if (AudioManager* audio = report_.Need(
            AudioManager::instance, "no AudioManager instance; gold sounds are not played")) {
        audio->PlayGoldDrop();
    }
    if (UIManager* ui = report_.Need(UIManager::instance,
                                     "no UIManager instance; the gold icon does not pulse")) {
        ui->GoldTween();
    }
    if (brick) {
        brick->SetLocalScale(engine::Vec3(0.0f));
        engine::Tweens::Scale(*brick, brickScale, kBrickGrowSeconds).SetEase(engine::Ease::OutBack);
    }
    // Comes last because the landing effect above is placed at this object's position while the
    // piece is still in use.
    Object().SetLocalScale(engine::Vec3(0.0f));
    Object().SetActive(false);
}
