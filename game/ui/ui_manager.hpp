#pragma once
// The game's on-screen interface: stage caption, follower gauge and counter, gold gauge, the
// fail fade, the next button, the timed fever-offer button and the options panel.

#include <array>
#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

class UIManager : public engine::Behaviour {
  public:
    static constexpr float kFillPerFollower = 0.033f;

    static inline engine::Ref<UIManager> instance;

    engine::Ref<engine::SceneObject> babySet;  // child 2 is the icon that pulses
    engine::Ref<engine::SceneObject> goldSet;  // child 2 is the icon that pulses
    engine::Ref<engine::Image> failImage;
    // Optional: a full-screen image that flashes when the run fails, before the fade.
    engine::Ref<engine::Image> flashImage;
    engine::Ref<engine::Image> babyFill;
    engine::Ref<engine::Image> goldFill;
    engine::Ref<engine::Text> babyText;
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::SceneObject> nextBtn;
    engine::Ref<engine::SceneObject> feverBtn;
    engine::Ref<engine::RectTransform> optionSet;
    engine::Ref<engine::Image> hapticBtn;
    engine::Ref<engine::Image> soundBtn;
    std::array<std::string, 2> hapticSprite;  // 0: switched on, 1: switched off
    std::array<std::string, 2> soundSprite;
    engine::Tween babyTw;
    engine::Tween goldTw;
    engine::Tween feverTw;
    engine::Tween babyFullTw;  // the follower gauge's pulse when a full brood merges
    engine::Tween goldFullTw;  // the gold gauge's pulse when a statue is finished
    bool isOption = false;
    int babyCnt = 0;
    engine::Tween twtemp;

    void AddFillAmount();
    void SubFillAmount();
    void FullFillAmount();
    void LastBabuCnt();
    void OnOffBabyUI(bool isOn);
    void OnOffGoldUI(bool isOn);
    void SetGoldFill();
    void CompleteBuild();
    void ResetGoldFill();
    void GoldTween();
    void BabyTween();
    void FailFade();
    void OnClearUI();
    void OnFeverBtn();
    void OffFeverBtn();
    void ResetUI();
    void OnOffOption();
    void OnOffHaptic();
    void OnOffSound();
    void OffBtn(engine::SceneObject* me);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnQuit() override;

  private:
    engine::Routine FeverDelay();

    // Reports every empty scene value and missing icon at creation.
    void CheckSceneValues();
    void ShowBabyCount();
    // Pulses child 2 of `set` to 1.4 and back, restarting a pulse that is still running.
    void PulseIcon(engine::Tween& pulse, const engine::Ref<engine::SceneObject>& set);
    // Pulses the gauge of `fill` as it shows full.
    void PulseFull(engine::Tween& pulse, const engine::Ref<engine::Image>& fill);
    // Scales `object` to `scale` and back `plays` times (a yo-yo), restarting a pulse that is
    // still running from scale 1.
    void Pulse(engine::Tween& pulse, engine::SceneObject* object, float scale, float seconds,
               engine::Ease ease, int plays);
    // Moves the gold gauge to `target` over 0.5 s, the percent text following it.
    void AnimateGoldFill(float target);
    // The options panel's place, kept both as the object's local position and as the
    // rectangle's anchored position (what the layout reads).
    engine::Vec3 OptionPanelPosition() const;
    void PlaceOptionPanel(engine::Vec3 local);
    void HideFeverButton();

    // The shrink that ends the fever button's offer, after its pulse.
    engine::Tween feverShrinkTw_;
    engine::ReportOnce report_{*this};
};
