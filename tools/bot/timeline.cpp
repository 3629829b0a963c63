/*
 * Turns the state of the live scene into a list of moments by comparing it with what was seen the
 * frame before. Observe reads the player, the stage, statue and title managers, and calls Add
 * where a remembered value has changed, then stores the new value for the next call. It has to run
 * after every frame, since a change that comes and goes between two looks leaves no moment.
 * Describe turns a recorded moment into text and reads nothing from the scene.
 */
#include "tools/bot/timeline.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/time.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "game/statue/statue_manager.hpp"

namespace bot {
namespace {

// Gold pieces that have been sent to the statue and have landed: the end sequence gives a
// sent piece to the player object, and the landing hides it.
int LandedPieces(const PlayerController& player) {
    int landed = 0;
    for (const auto& ref : player.goldTr) {
        const engine::SceneObject* piece = ref.Get();
        if (piece && piece->Parent() == &player.Object() && !piece->ActiveSelf()) ++landed;
    }
    return landed;
}

// A missing manager or logo counts as a title screen that is not shown.
bool TitleShown(const TutorialManager* title) {
    if (!title) return false;
    const engine::SceneObject* logo = title->titleUI[0].Get();
    return logo && logo->ActiveSelf();
}

}  // namespace

std::string Describe(const Moment& m) {
    const std::string n = std::to_string(m.value);
    switch (m.kind) {
        case MomentKind::GameScene:
            return "game scene up (" + n + " live objects and components)";
        case MomentKind::RunStart:
            return "run start: stage " + std::to_string(m.stage) + " (layout " +
                   std::to_string(m.layout) + ")";
        case MomentKind::Growth:
            return "growth to level " + n;
        case MomentKind::Gold:
            return "gold taken: " + n + (m.value == 1 ? " piece" : " pieces") + " (" +
                   std::to_string(m.total) + " carried)";
        case MomentKind::Fever:
            return "fever";
        case MomentKind::Fail:
            return "the ant is down at level " + n;
        case MomentKind::Retry:
            return "retry: the title screen is back";
        case MomentKind::EndLine:
            return "end line at level " + n + " with " + std::to_string(m.total) + " gold";
        case MomentKind::BrickStacked:
            return "brick stacked (" + n + " of " + std::to_string(m.total) + ")";
        case MomentKind::StatueComplete:
            return "statue " + std::to_string(m.value + 1) + " complete";
        case MomentKind::Cleared:
            return "stage clear: statue " + std::to_string(m.statue + 1) + " at " +
                   std::to_string(m.percent) + "%; next stage " + n + " (layout " +
                   std::to_string(m.total) + ")";
        case MomentKind::NextStage:
            return "next stage: stage " + std::to_string(m.stage) + " (layout " +
                   std::to_string(m.layout) + ") on the title screen";
    }
    return "?";
}

// Drops from the front, so positions a reader remembers no longer fit; Session::PlayStage starts
// again from 0 when the list has become shorter than its position.
void Timeline::KeepAtMost(size_t count) {
    if (moments_.size() > count) {
        moments_.erase(moments_.begin(), moments_.end() - static_cast<std::ptrdiff_t>(count));
    }
}

// Stamps the moment with stage_ and layout_ as they stand, so Observe updates both before it adds
// anything for a new stage.
void Timeline::Add(MomentKind kind, int value, int total) {
    Moment m;
    m.kind = kind;
    m.frame = engine::Time::FrameCount();
    m.time = engine::Time::Now();
    m.stage = stage_;
    m.layout = layout_;
    m.value = value;
    m.total = total;
    moments_.push_back(m);
}

void Timeline::Observe() {
    PlayerController* player = PlayerController::instance.Get();
    StageManager* stages = StageManager::instance.Get();
    // Without both of them nothing is compared, and the remembered state waits unchanged for the
    // scene to return.
    if (!player || !stages) return;
    const int stage = stages->GetFBStageLevel();
    const int layout = stages->GetStageLevel();
    if (!sceneSeen_) {
        sceneSeen_ = true;
        stage_ = stage;
        layout_ = layout;
        // The title's state is taken over as found, so a title screen that is already up on the
        // first look is not reported as a retry.
        titleShown_ = TitleShown(TutorialManager::instance.Get());
        Add(MomentKind::GameScene, static_cast<int>(engine::ObjectTable::LiveCount()));
    }

    if (stage != stage_) {
        stage_ = stage;
        layout_ = layout;
        cleared_ = true;
        Add(MomentKind::Cleared, stage, layout);
        if (const StatueManager* statues = StatueManager::instance.Get()) {
            moments_.back().statue = statues->statueNum;
            moments_.back().percent = statues->GetGoldFillValue();
        }
    }

    const bool enabled = player->Enabled();
    // Being switched on counts as a start only for a living ant before the end line.
    if (enabled && !enabled_ && player->isLive && !player->isEnd) Add(MomentKind::RunStart);
    enabled_ = enabled;

    // A lower level is just stored: after going from 3 back to 1, reaching 2 is reported as growth
    // again.
    if (player->antLevel > level_) Add(MomentKind::Growth, player->antLevel);
    level_ = player->antLevel;

    // Going from 5 to 8 pieces gives value 3 and total 8; a fall in gold is stored without a
    // moment.
    if (player->goldCnt > gold_) Add(MomentKind::Gold, player->goldCnt - gold_, player->goldCnt);
    gold_ = player->goldCnt;

    if (player->isFever && !fever_) Add(MomentKind::Fever);
    fever_ = player->isFever;

    if (!player->isLive && live_) Add(MomentKind::Fail, player->antLevel);
    live_ = player->isLive;

    if (player->isEnd && !ended_) {
        // The gold at the line is kept as the total for the bricks, whatever goldCnt does
        // afterwards.
        endGold_ = player->goldCnt;
        landed_ = 0;
        Add(MomentKind::EndLine, player->antLevel, player->goldCnt);
    }
    ended_ = player->isEnd;

    if (ended_) {
        // Several pieces may land within one frame; the loop gives each its own moment, so going
        // from 2 to 4 adds values 3 and 4.
        const int landed = LandedPieces(*player);
        while (landed_ < landed) Add(MomentKind::BrickStacked, ++landed_, endGold_);
    }

    if (const StatueManager* statues = StatueManager::instance.Get()) {
        const engine::SceneObject* effect = statues->CompletionEffect();
        const bool shown = effect && effect->ActiveSelf();
        if (shown && !completion_) {
            // Whether the gold finished it exactly (the hand-out moves on then) or left some
            // over (the hand-out has moved on already), it is the one before the current.
            const int count = std::max(1, statues->StatueCount());
            // With 5 statues and statueNum 0 this is (0 + 5 - 1) % 5 = 4, the last one; adding
            // count first keeps the left side from going negative.
            const int finished = (statues->statueNum + count - 1) % count;
            Add(MomentKind::StatueComplete, finished);
        }
        completion_ = shown;
    }

    const bool title = TitleShown(TutorialManager::instance.Get());
    if (title && !titleShown_) {
        // The same title screen means the next stage after a clear and a retry otherwise; cleared_
        // is used up here so that the following one is judged afresh.
        Add(cleared_ ? MomentKind::NextStage : MomentKind::Retry);
        cleared_ = false;
    }
    titleShown_ = title;
}

}  // namespace bot
