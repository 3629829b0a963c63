/*
 * Drives the HUD from calls by gameplay code and from stage and fever events. OnCreate reports
 * unset scene fields; OnFirstFrame subscribes to the events, restores the saved switch pictures
 * and ends in ResetUI, which is also subscribed to the stage reset and next-stage events. Between
 * resets, small methods change the count, gauges and panel, keeping several of their tweens in
 * members so that a later call can kill them. Tween callbacks look their scene handles up again,
 * because an object may be gone by then.
 */
#include "game/ui/ui_manager.hpp"

#include <cmath>
#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/settings/settings.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/test_jump.hpp"
#include "game/ui/audio_manager.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/analytics/events_manager.hpp"

namespace {

using engine::Ease;
using engine::Vec3;

constexpr const char* kClearZeroKey = "ClearZero";  // 2 once the stage-0 clear is sent
constexpr const char* kIsHapticKey = "IsHaptic";    // 0 haptics on, 1 off
constexpr const char* kIsSoundKey = "IsSound";      // 0 sound on, 1 off
constexpr const char* kLastGoldFillKey = "LastGoldFill";

constexpr const char* kCaption = "关卡 ";  // "stage ", followed by the stage number
constexpr const char* kBroodOf = "/30";
constexpr int kIconChild = 2;

constexpr float kIconPulseScale = 1.4f;
constexpr float kIconPulseSeconds = 0.1f;
constexpr float kDrainSeconds = 0.5f;
// A full gauge swells twice to this, each way in this time (four plays of a yo-yo).
constexpr float kFullPulseScale = 1.12f;
constexpr float kFullPulseSeconds = 0.1f;
constexpr int kFullPulsePlays = 4;
// The hit flash: from this colour to clear, over the first part of the fade to black.
constexpr engine::Vec4 kFlashColor{1.0f, 0.25f, 0.2f, 0.6f};
constexpr float kFlashSeconds = 0.3f;
constexpr float kGoldFillSeconds = 0.5f;
constexpr float kFadeToBlackSeconds = 1.0f;
constexpr float kFadeBackSeconds = 0.5f;
constexpr float kFeverDelaySeconds = 1.5f;
constexpr float kFeverPulseScale = 1.05f;
constexpr float kFeverPulseSeconds = 0.6f;
// Twelve plays of 0.6 s keep the offer up for 7.2 s before it shrinks. The count is even because a
// yo-yo with an odd number of plays would stop at the enlarged scale.
constexpr int kFeverPulsePlays = 12;
constexpr float kFeverShrinkSeconds = 0.2f;
constexpr float kOptionSlideSeconds = 0.2f;
constexpr Vec3 kOptionShown{0, 0, 0};
constexpr Vec3 kOptionHidden{0, 500, 0};

// This helper and the three below do nothing for an empty handle and log nothing, since
// CheckSceneValues reports unset fields by name.
void SetText(const engine::Ref<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.Get()) t->text = std::move(value);
}

void SetFill(const engine::Ref<engine::Image>& image, float amount) {
    if (engine::Image* i = image.Get()) i->SetFillAmount(amount);
}

void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
    if (engine::Image* i = image.Get()) i->sprite = sprite;
}

void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(shown);
}

std::string Percent(int value) {
    return std::to_string(value) + "%";
}

}  // namespace

// ---- start-up -------------------------------------------------------------------------------

void UIManager::OnCreate() {
    if (!instance) instance = this;
    CheckSceneValues();
}

void UIManager::CheckSceneValues() {
    auto need = [this](bool present, const char* field) {
        if (!present) report_.Error(std::string(field) + " is empty");
    };
    need(bool(babySet), "babySet");
    need(bool(goldSet), "goldSet");
    need(bool(failImage), "failImage");
    need(bool(babyFill), "babyFill");
    need(bool(goldFill), "goldFill");
    need(bool(babyText), "babyText");
    need(bool(goldText), "goldText");
    need(bool(levelText), "levelText");
    need(bool(nextBtn), "nextBtn");
    need(bool(feverBtn), "feverBtn");
    need(bool(optionSet), "optionSet");
    need(bool(hapticBtn), "hapticBtn");
    need(bool(soundBtn), "soundBtn");
    for (int i = 0; i < 2; ++i) {
        const std::string slot = "[" + std::to_string(i) + "]";
        need(!hapticSprite[i].empty(), ("hapticSprite" + slot).c_str());
        need(!soundSprite[i].empty(), ("soundSprite" + slot).c_str());
    }
    auto needIcon = [this](const engine::Ref<engine::SceneObject>& set, const char* field) {
        // An empty set was reported above, so it is passed over here; a filled one without this
        // child makes Pulse get null and do nothing.
        if (set && !set->Child(kIconChild)) {
            report_.Error(std::string(field) + " (" + set->Path() +
                          ") has no child 2, the icon that pulses");
        }
    };
    needIcon(babySet, "babySet");
    needIcon(goldSet, "goldSet");
}

void UIManager::OnFirstFrame() {
    engine::SettingsStore& store = engine::Settings::Store();

    // An unset key reads as 0 and passes this test; the 2 written next makes it fail on later
    // starts, so the event is not sent again.
    if (store.GetInt(kClearZeroKey, 0) <= 0) {
        store.SetInt(kClearZeroKey, 2);
        if (EventsManager* events = report_.Need(EventsManager::instance,
                                                 "no EventsManager instance; the stage-0 clear "
                                                 "event is not sent")) {
            events->ClearStage(0);
        }
    }

    if (EventManager* hub = report_.Need(EventManager::instance,
                                         "no EventManager instance; the HUD is not reset with "
                                         "the stage")) {
        hub->resetStage.Add(this, &UIManager::ResetUI);
        hub->nextStage.Add(this, &UIManager::ResetUI);
    }
    if (FeverManager* fever = report_.Need(FeverManager::instance,
                                           "no FeverManager instance; the fever button does not "
                                           "hide when fever starts")) {
        fever->onFever.Add(this, &UIManager::OffFeverBtn);
    }

    // Any non-zero value picks index 1, which keeps the index inside the two-element arrays; an
    // unset key shows the switched-on picture.
    SetSprite(hapticBtn, hapticSprite[store.GetInt(kIsHapticKey, 0) != 0 ? 1 : 0]);
    SetSprite(soundBtn, soundSprite[store.GetInt(kIsSoundKey, 0) != 0 ? 1 : 0]);

    ResetUI();

    if (AdsManager* ads =
            report_.Need(AdsManager::instance, "no AdsManager instance; no banner is shown")) {
        ads->ShowBanner();
    }
}

void UIManager::OnQuit() {
    engine::Settings::FlushStore();
}

void UIManager::ResetUI() {
    if (StageManager* stage = report_.Need(StageManager::instance,
                                           "no StageManager instance; the caption has no stage")) {
        SetText(levelText, kCaption + std::to_string(stage->GetFBStageLevel()));
    }

    Show(goldSet, false);
    Show(babySet, false);

    babyCnt = 0;
    SetFill(babyFill, 0);

    if (engine::Image* fill = goldFill.Get()) {
        // The gauge comes from the saved percent, 45 giving 0.45, while the text below comes from
        // the StatueManager. A saved 100 times 0.01f rounds to exactly 1.0f, which the equality
        // test relies on.
        fill->SetFillAmount(engine::Settings::Store().GetInt(kLastGoldFillKey, 0) * 0.01f);
        // A finished statue starts the next stage with an empty gauge.
        if (fill->FillAmount() == 1.0f) fill->SetFillAmount(0);
    }
    if (StatueManager* statue = report_.Need(StatueManager::instance,
                                             "no StatueManager instance; the gold percent is "
                                             "not shown")) {
        SetText(goldText, Percent(statue->GetGoldFillValue()));
    }

    SetText(babyText, std::string("0") + kBroodOf);

    // A pending FeverDelay, a pulse or a shrink all end here.
    StopAllRoutines();
    // The shrink is a separate tween started when the pulse completes, so either may be running.
    // Both are killed before the scale is put back, as a live one would go on changing it.
    feverTw.Kill();
    feverShrinkTw_.Kill();
    if (engine::SceneObject* button = feverBtn.Get()) {
        button->SetLocalScale(Vec3(1.0f));
        button->SetActive(false);
    }
}

// ---- follower gauge -------------------------------------------------------------------------

void UIManager::ShowBabyCount() {
    SetText(babyText, std::to_string(babyCnt) + kBroodOf);
}

// Adds one follower: with babyCnt at 4 the icon pulses, the fill grows by 0.033 and the text
// becomes "5/30". The count moves even if the gauge image is missing.
void UIManager::AddFillAmount() {
    BabyTween();
    if (engine::Image* fill = babyFill.Get()) {
        fill->SetFillAmount(fill->FillAmount() + kFillPerFollower);
    }
    babyCnt += 1;
    ShowBabyCount();
}

// Nothing here stops the count at zero, so a call has to undo an earlier AddFillAmount. The icon
// does not pulse for a loss.
void UIManager::SubFillAmount() {
    if (engine::Image* fill = babyFill.Get()) {
        fill->SetFillAmount(fill->FillAmount() - kFillPerFollower);
    }
    babyCnt -= 1;
    ShowBabyCount();
}

// The text and count drop to zero at once, while the gauge swells and drains over 0.5 s.
void UIManager::FullFillAmount() {
    SetText(babyText, std::string("0") + kBroodOf);
    babyCnt = 0;
    PulseFull(babyFullTw, babyFill);
    if (engine::Image* fill = babyFill.Get()) {
        engine::Tweens::Fill(*fill, 0, kDrainSeconds).SetEase(Ease::Linear);
    }
}

void UIManager::LastBabuCnt() {
    babyCnt = 0;
    SetText(babyText, std::string("0") + kBroodOf);
}

void UIManager::BabyTween() {
    PulseIcon(babyTw, babySet);
}

void UIManager::GoldTween() {
    PulseIcon(goldTw, goldSet);
}

void UIManager::PulseIcon(engine::Tween& pulse, const engine::Ref<engine::SceneObject>& set) {
    // Up and back: two plays of a yo-yo.
    Pulse(pulse, set ? set->Child(kIconChild) : nullptr, kIconPulseScale, kIconPulseSeconds,
          Ease::Linear, 2);
}

void UIManager::PulseFull(engine::Tween& pulse, const engine::Ref<engine::Image>& fill) {
    Pulse(pulse, fill ? &fill->Object() : nullptr, kFullPulseScale, kFullPulseSeconds,
          Ease::OutQuad, kFullPulsePlays);
}

// `pulse` has to be a member of this class and not a local: the completion callback keeps a
// reference to it and writes through it after this method has returned.
void UIManager::Pulse(engine::Tween& pulse, engine::SceneObject* object, float scale, float seconds,
                      Ease ease, int plays) {
    if (!object) return;  // reported at creation
    // A new tween starts from the current scale, and a yo-yo returns to its start. Without the
    // reset, interrupting a pulse at 1.2 would make 1.2 the new resting size.
    if (pulse.IsActive()) {
        pulse.Kill();
        object->SetLocalScale(Vec3(1.0f));
    }
    pulse = engine::Tweens::Scale(*object, Vec3(scale), seconds)
                .SetEase(ease)
                .SetLoops(plays, engine::LoopType::Yoyo)
                .SetTarget(*this)
                .OnComplete([&pulse] { pulse = {}; });
}

// ---- gold gauge -----------------------------------------------------------------------------

void UIManager::AnimateGoldFill(float target) {
    engine::Image* fill = goldFill.Get();
    if (!fill) return;
    // The text is computed from the gauge's current fill on each update, so the two stay in step;
    // lround takes the nearest percent, 0.376 showing as 38%.
    engine::Tweens::Fill(*fill, target, kGoldFillSeconds)
        .SetEase(Ease::OutSine)
        .SetTarget(*this)
        .OnUpdate([this] {
            if (engine::Image* gauge = goldFill.Get()) {
                SetText(goldText,
                        Percent(static_cast<int>(std::lround(gauge->FillAmount() * 100))));
            }
        });
}

void UIManager::SetGoldFill() {
    StatueManager* statue = report_.Need(StatueManager::instance,
                                         "no StatueManager instance; the gold gauge cannot move");
    if (!statue) return;
    const int percent = statue->GetGoldFillValue();
    AnimateGoldFill(percent * 0.01f);
    // The target is saved straight away and not when the animation ends, so a reset in mid-move
    // still restores the new percent.
    engine::Settings::Store().SetInt(kLastGoldFillKey, percent);
}

void UIManager::CompleteBuild() {
    AnimateGoldFill(1.0f);
    PulseFull(goldFullTw, goldFill);
}

void UIManager::ResetGoldFill() {
    SetFill(goldFill, 0);
    SetText(goldText, Percent(0));
}

// ---- fail fade and clear screen -------------------------------------------------------------

void UIManager::FailFade() {
    if (engine::Image* flash = flashImage.Get()) {
        flash->color = kFlashColor;
        engine::Tweens::Color(*flash, engine::Vec4(kFlashColor.r, kFlashColor.g, kFlashColor.b, 0),
                              kFlashSeconds)
            .SetEase(Ease::OutQuad)
            .SetTarget(*this);
    }
    engine::Image* screen = failImage.Get();
    if (!screen) return;  // reported at creation
    // The stage reset hangs on this tween's completion, so its length also sets when the world
    // changes: black at 1 s, reset, then clear again 0.5 s later.
    engine::Tweens::Color(*screen, engine::Vec4(0, 0, 0, 1), kFadeToBlackSeconds)
        .SetEase(Ease::Linear)
        .SetTarget(*this)
        .OnComplete([this] {
            // The world is reset behind the black screen.
            if (EventManager* hub = report_.Need(EventManager::instance,
                                                 "no EventManager instance; the stage is not "
                                                 "reset after a fail")) {
                hub->ResetStage();
            }
            if (engine::Image* image = failImage.Get()) {
                engine::Tweens::Color(*image, engine::Vec4(0, 0, 0, 0), kFadeBackSeconds)
                    .SetEase(Ease::Linear);
            }
        });
}

void UIManager::OnClearUI() {
    // ResetUI does not touch this button, so it stays up until something else, such as OffBtn,
    // deactivates it.
    Show(nextBtn, true);
}

void UIManager::OffBtn(engine::SceneObject* me) {
    if (me) me->SetActive(false);
}

// ---- fever-offer button ---------------------------------------------------------------------

void UIManager::OnFeverBtn() {
    StartRoutine(FeverDelay());
}

// Waits 1.5 s, pulses for 7.2 s and shrinks for 0.2 s, about 8.9 s in all at normal game speed.
// StopAllRoutines in ResetUI ends the wait, but the tweens outlive the routine and have to be
// killed separately.
engine::Routine UIManager::FeverDelay() {
    co_await engine::WaitSeconds{kFeverDelaySeconds};
    engine::SceneObject* button = feverBtn.Get();
    if (!button) co_return;  // reported at creation
    // An earlier offer leaves the button at scale 0, through the shrink or HideFeverButton, so
    // without this it would be active but invisible.
    button->SetLocalScale(Vec3(1.0f));
    button->SetActive(true);
    // The pulse runs on unscaled time, through slow motion and paused ads alike.
    feverTw = engine::Tweens::Scale(*button, Vec3(kFeverPulseScale), kFeverPulseSeconds)
                  .SetEase(Ease::InQuad)
                  .SetLoops(kFeverPulsePlays, engine::LoopType::Yoyo)
                  .SetUpdate(true)
                  .SetTarget(*this)
                  .OnComplete([this] {
                      engine::SceneObject* shown = feverBtn.Get();
                      if (!shown) return;
                      // Kept in its own member so that a reset or the start of fever can stop this
                      // half of the offer too.
                      feverShrinkTw_ =
                          engine::Tweens::Scale(*shown, Vec3(0.0f), kFeverShrinkSeconds)
                              .SetTarget(*this)
                              .OnComplete([this] { Show(feverBtn, false); });
                  });
}

// Runs when fever starts, through the subscription in OnFirstFrame. The tweens go first, so that
// neither can scale the button again after it is hidden.
void UIManager::OffFeverBtn() {
    feverTw.Kill();
    feverShrinkTw_.Kill();
    HideFeverButton();
}

void UIManager::HideFeverButton() {
    if (engine::SceneObject* button = feverBtn.Get()) {
        button->SetLocalScale(Vec3(0.0f));
        button->SetActive(false);
    }
}

// ---- options panel --------------------------------------------------------------------------

Vec3 UIManager::OptionPanelPosition() const {
    const engine::RectTransform* panel = optionSet.Get();
    return panel ? panel->Object().LocalPosition() : kOptionHidden;
}

void UIManager::PlaceOptionPanel(Vec3 local) {
    // The panel's layout follows its local position.
    if (engine::RectTransform* panel = optionSet.Get()) panel->Object().SetLocalPosition(local);
}

void UIManager::OnOffOption() {
    engine::RectTransform* panel = optionSet.Get();
    if (!panel) return;  // reported at creation
    // Flipped first, so that isOption names the state being slid to: false becomes true and the
    // target is (0, 0, 0); the next press gives (0, 500, 0).
    isOption = !isOption;
    twtemp = engine::Tweens::To([this] { return OptionPanelPosition(); },
                                [this](Vec3 local) { PlaceOptionPanel(local); },
                                isOption ? kOptionShown : kOptionHidden, kOptionSlideSeconds)
                 .SetEase(Ease::Linear)
                 .SetTarget(*this);
}

// Showing or hiding the follower gauge also closes an open options panel, at once and without a
// slide. A running slide must be killed before the panel is placed, or its next update would move
// the panel away again.
void UIManager::OnOffBabyUI(bool isOn) {
    Show(babySet, isOn);
    if (isOption) {
        twtemp.Kill();
        isOption = false;
        PlaceOptionPanel(kOptionHidden);
    }
}

void UIManager::OnOffGoldUI(bool isOn) {
    Show(goldSet, isOn);
}

// The stored value is inverted, 0 meaning on. From a stored 0, switchOn is false, so the
// switched-off picture is shown, both gameplay flags become false and 1 is stored.
void UIManager::OnOffHaptic() {
    engine::SettingsStore& store = engine::Settings::Store();
    const bool switchOn = store.GetInt(kIsHapticKey, 0) != 0;
    SetSprite(hapticBtn, hapticSprite[switchOn ? 0 : 1]);
    PlayerController::isHaptic = switchOn;
    TestJump::isHaptic = switchOn;
    store.SetInt(kIsHapticKey, switchOn ? 0 : 1);
}

// Unlike OnOffHaptic, this does not write the setting itself but leaves the switch to the
// AudioManager. The key is read before that call, so a stored 1 gives the switched-on picture at
// index 0.
void UIManager::OnOffSound() {
    // The picture of the state being switched to.
    const bool switchOn = engine::Settings::Store().GetInt(kIsSoundKey, 0) != 0;
    SetSprite(soundBtn, soundSprite[switchOn ? 0 : 1]);
    if (AudioManager* audio = report_.Need(AudioManager::instance,
                                           "no AudioManager instance; sound is not switched")) {
        audio->OnOffAudioSetting();
    }
}
