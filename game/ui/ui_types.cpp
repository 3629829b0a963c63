/*
 * Describes two behaviours to the engine's component registry, giving their C++ members string
 * names. Each registration is one chain: the type name, then Field calls pairing a name with a
 * data member pointer, then Operation calls pairing a name with a method pointer. The strings are
 * separate from the identifiers, so the compiler catches a renamed member but not a mistyped
 * string.
 */
#include "game/ui/ui_types.hpp"

#include "engine/core/registry.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"

void RegisterGameUiTypes() {
    // A free function takes these addresses, so the members named here must stay public; OnCreate,
    // OnFirstFrame and OnQuit are protected and could not be listed. The tweens, isOption and
    // babyCnt are public running state and are not registered.
    engine::RegisterComponent<UIManager>("UIManager")
        .Field("babySet", &UIManager::babySet)
        .Field("goldSet", &UIManager::goldSet)
        .Field("failImage", &UIManager::failImage)
        .Field("babyFill", &UIManager::babyFill)
        .Field("goldFill", &UIManager::goldFill)
        .Field("babyText", &UIManager::babyText)
        .Field("goldText", &UIManager::goldText)
        .Field("levelText", &UIManager::levelText)
        .Field("nextBtn", &UIManager::nextBtn)
        .Field("feverBtn", &UIManager::feverBtn)
        .Field("optionSet", &UIManager::optionSet)
        .Field("hapticBtn", &UIManager::hapticBtn)
        .Field("soundBtn", &UIManager::soundBtn)
        .Field("hapticSprite", &UIManager::hapticSprite)
        .Field("soundSprite", &UIManager::soundSprite)
        .Operation("AddFillAmount", &UIManager::AddFillAmount)
        .Operation("SubFillAmount", &UIManager::SubFillAmount)
        .Operation("FullFillAmount", &UIManager::FullFillAmount)
        .Operation("LastBabuCnt", &UIManager::LastBabuCnt)
        .Operation("OnOffBabyUI", &UIManager::OnOffBabyUI)
        .Operation("OnOffGoldUI", &UIManager::OnOffGoldUI)
        .Operation("SetGoldFill", &UIManager::SetGoldFill)
        .Operation("CompleteBuild", &UIManager::CompleteBuild)
        .Operation("ResetGoldFill", &UIManager::ResetGoldFill)
        .Operation("GoldTween", &UIManager::GoldTween)
        .Operation("BabyTween", &UIManager::BabyTween)
        .Operation("FailFade", &UIManager::FailFade)
        .Operation("OnClearUI", &UIManager::OnClearUI)
        .Operation("OnFeverBtn", &UIManager::OnFeverBtn)
        .Operation("OffFeverBtn", &UIManager::OffFeverBtn)
        .Operation("ResetUI", &UIManager::ResetUI)
        .Operation("OnOffOption", &UIManager::OnOffOption)
        .Operation("OnOffHaptic", &UIManager::OnOffHaptic)
        .Operation("OnOffSound", &UIManager::OnOffSound)
        .Operation("OffBtn", &UIManager::OffBtn);

    // Each of the six fields has an operation named Play plus the field's name, as getItem has
    // PlayGetItem, so another sound in this pattern needs a line in both groups. OnOffAudioSetting
    // has no field beside it.
    engine::RegisterComponent<AudioManager>("AudioManager")
        .Field("getItem", &AudioManager::getItem)
        .Field("deathAnt", &AudioManager::deathAnt)
        .Field("goldMove", &AudioManager::goldMove)
        .Field("goldDrop", &AudioManager::goldDrop)
        .Field("mergeBaby", &AudioManager::mergeBaby)
        .Field("clearCheer", &AudioManager::clearCheer)
        .Operation("PlayGetItem", &AudioManager::PlayGetItem)
        .Operation("PlayDeathAnt", &AudioManager::PlayDeathAnt)
        .Operation("PlayGoldMove", &AudioManager::PlayGoldMove)
        .Operation("PlayGoldDrop", &AudioManager::PlayGoldDrop)
        .Operation("PlayMergeBaby", &AudioManager::PlayMergeBaby)
        .Operation("PlayClearCheer", &AudioManager::PlayClearCheer)
        .Operation("OnOffAudioSetting", &AudioManager::OnOffAudioSetting);
}
