#pragma once
// States of the shipped HUD that the HUD's pictures are taken in, set up through UIManager as
// the game's own code sets them.

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/ui/ui_manager.hpp"
#include "tools/bot/headless_game.hpp"

namespace hud_test {

// A stage in play near its end: the title gone, 18 followers on their gauge, the gold gauge up
// at 64 %, stage 27's caption, the clear screen's next button and the fever offer 0.3 s into
// its pulse.
inline void ShowStageInPlay(bot::HeadlessGame& game, UIManager& ui) {
    game.GetEngine().FindObject("/Canvas/Title")->SetActive(false);
    ui.OnOffBabyUI(true);
    for (int i = 0; i < 18; ++i) ui.AddFillAmount();
    ui.OnOffGoldUI(true);
    ui.goldFill->SetFillAmount(0.64f);
    ui.goldText->text = "64%";
    ui.levelText->text = "关卡 27";
    ui.OnClearUI();
    ui.OnFeverBtn();
    game.Runner().RunSeconds(1.8);
}

}  // namespace hud_test
