// Placeholder definitions so that the whole game links while the real ones are
// written; each is removed as its real definition lands.

#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "game/ui/ui_types.hpp"

// These empty bodies let callers link and run with no sound and no HUD change. A program may hold
// just one definition of each such member function, so a stub has to go in the same change that
// links its real body.
void AudioManager::PlayGetItem() {}
void AudioManager::PlayDeathAnt() {}
void AudioManager::PlayGoldMove() {}
void AudioManager::PlayGoldDrop() {}
void AudioManager::PlayMergeBaby() {}
void AudioManager::PlayClearCheer() {}
void AudioManager::OnOffAudioSetting() {}
void AudioManager::OnCreate() {}
void AudioManager::OnFirstFrame() {}
void UIManager::AddFillAmount() {}
void UIManager::SubFillAmount() {}
void UIManager::FullFillAmount() {}
void UIManager::LastBabuCnt() {}
void UIManager::OnOffBabyUI(bool) {}
void UIManager::OnOffGoldUI(bool) {}
void UIManager::SetGoldFill() {}
void UIManager::CompleteBuild() {}
void UIManager::ResetGoldFill() {}
void UIManager::GoldTween() {}
void UIManager::BabyTween() {}
void UIManager::FailFade() {}
void UIManager::OnClearUI() {}
void UIManager::OnFeverBtn() {}
void UIManager::OffFeverBtn() {}
void UIManager::ResetUI() {}
void UIManager::OnOffOption() {}
void UIManager::OnOffHaptic() {}
void UIManager::OnOffSound() {}
void UIManager::OffBtn(engine::SceneObject*) {}
void UIManager::OnCreate() {}
void UIManager::OnFirstFrame() {}
void UIManager::OnQuit() {}
// Without a co_await this is an ordinary function that returns a default-constructed Routine, so
// there is no wait and no button.
engine::Routine UIManager::FeverDelay() { return {}; }
// Registers nothing, so no UI component becomes known by name through this call.
void RegisterGameUiTypes() {}
