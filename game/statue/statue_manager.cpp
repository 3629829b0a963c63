/*
 * Keeps a cursor through a series of statues, made of the statue number and the next brick
 * position in it, and turns it into bricks to fill, gauge values and what is visible. Creation
 * checks the layout; the first frame then loads the cursor, brings it into range and shows the
 * matching statue. Handing out bricks moves the cursor and steps to the next statue when the
 * current one has no free brick left. A finished statue is presented with tweens, and saving
 * writes the cursor to the settings store. When the layout check fails, the statues are left
 * alone.
 */
#include "game/statue/statue_manager.hpp"

#include <algorithm>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/settings/settings.hpp"
#include "engine/tween/tween.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/analytics/events_manager.hpp"

namespace {

// Progress is found again through these strings, so renaming one loses what players have stored.
// BrickNum counts within the statue StatueNum names, so the two are only meaningful together.
constexpr const char* kStatueNumKey = "StatueNum";
constexpr const char* kBrickNumKey = "BrickNum";
constexpr const char* kFullStatueKey = "FullStatue";

// The presentation of a finished statue: one turn, and for a statue that makes way for the
// next one within the same stage, a slide off to the side.
constexpr engine::Vec3 kTurnEndEuler{0.0f, -195.0f, 0.0f};
constexpr float kTurnSeconds = 3.0f;
// The slide ends 2.0 + 0.4 = 2.4 s after the presentation starts, before the 3.0 s turn does. The
// finished statue is therefore already emptied and back in place when the end of the turn calls
// ChangeStatue; keep that order when changing these times.
constexpr float kSlideDelay = 2.0f;
constexpr engine::Vec3 kSlideOffset{-600.0f, 0.0f, 0.0f};
constexpr float kSlideSeconds = 0.4f;

}  // namespace

// The last child is the completion effect, hence the minus one; the lower bound turns the -1 of a
// childless object into 0.
int StatueManager::StatueCount() const {
    return std::max(0, Object().ChildCount() - 1);
}

// Gives null outside the series, which ChangeStatue relies on when it asks for statue -1. Most
// other callers dereference the result directly and depend on usable_ and a statueNum in range.
engine::SceneObject* StatueManager::Statue(int index) const {
    return index >= 0 && index < StatueCount() ? Object().Child(index) : nullptr;
}

engine::SceneObject* StatueManager::CompletionEffect() const {
    const int count = Object().ChildCount();
    return count > 0 ? Object().Child(count - 1) : nullptr;
}

void StatueManager::OnCreate() {
    if (!instance) instance = this;
    usable_ = CheckLayout();
}

bool StatueManager::CheckLayout() {
    bool usable = true;
    const int statues = StatueCount();
    // With a single statue, the first and the last would be the same object, and ResetStatue would
    // hide the statue it had just shown.
    if (statues < 2) {
        report_.Error(
            "needs at least 2 statues followed by the completion effect as its children; it "
            "has " +
            std::to_string(Object().ChildCount()) + " children. No statue will be built");
        usable = false;
    }
    for (int i = 0; i < statues; ++i) {
        // GetGoldFillValue divides by the brick count, so an empty statue rules out building
        // altogether.
        if (Statue(i)->ChildCount() == 0) {
            report_.Error("statue " + std::to_string(i) + " (" + Statue(i)->Path() +
                          ") has no bricks. No statue will be built");
            usable = false;
        }
    }
    // Problems with king bricks are logged but leave the layout usable: unset entries are skipped
    // when the bricks are moved.
    for (size_t i = 0; i < kingTemp.size(); ++i) {
        if (!kingTemp[i]) {
            report_.Error("kingTemp[" + std::to_string(i) + "] is not set; all " +
                          std::to_string(kKingBricks) + " king bricks are needed");
            continue;
        }
        for (size_t j = 0; j < i; ++j) {
            if (kingTemp[j] == kingTemp[i]) {
                report_.Error("kingTemp[" + std::to_string(i) + "] repeats kingTemp[" +
                              std::to_string(j) + "] (" + kingTemp[i]->Path() +
                              "); the 24 king bricks must be different bricks");
                break;
            }
        }
    }
    return usable;
}

void StatueManager::OnFirstFrame() {
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance; the statue is not shown again at a reset")) {
        hub->resetStage.Add(this, &StatueManager::ResetStatue);
        hub->nextStage.Add(this, &StatueManager::ResetStatue);
    }
    const engine::SettingsStore& store = engine::Settings::Store();
    statueNum = store.GetInt(kStatueNumKey, 0);
    brickNum = store.GetInt(kBrickNumKey, 0);
    if (!usable_) return;
    // Must come before anything that looks up Statue(statueNum), as ClampBrickNum and ResetStatue
    // do without a null check.
    ClampStatueNum();
    // The king bricks may join statue 0 first, which changes the brick count BrickNum is
    // measured against.
    FirstStatueSet();
    ClampBrickNum();
    ResetStatue();
}

void StatueManager::ClampStatueNum() {
    const int last = StatueCount() - 1;
    if (statueNum >= 0 && statueNum <= last) return;
    // Needs last to be at least 0, which the layout check guarantees by asking for two statues.
    const int clamped = std::clamp(statueNum, 0, last);
    report_.Warning(std::string("stored \"") + kStatueNumKey + "\" " + std::to_string(statueNum) +
                    " is not a statue (0 to " + std::to_string(last) + "); using " +
                    std::to_string(clamped));
    statueNum = clamped;
}

void StatueManager::ClampBrickNum() {
    const int bricks = Statue(statueNum)->ChildCount();
    // A value equal to the brick count is valid: it means every brick is claimed, and the next
    // BrickOrder moves on. With 24 bricks, a stored 30 becomes 24.
    if (brickNum >= 0 && brickNum <= bricks) return;
    const int clamped = std::clamp(brickNum, 0, bricks);
    report_.Warning(std::string("stored \"") + kBrickNumKey + "\" " + std::to_string(brickNum) +
                    " is outside the " + std::to_string(bricks) + " bricks of statue " +
                    std::to_string(statueNum) + "; using " + std::to_string(clamped));
    brickNum = clamped;
}

void StatueManager::FirstStatueSet() {
    // The king bricks belong to statue 0 once the series has been completed, or once progress has
    // reached statue 2. Reparenting is not stored, so it is repeated at each launch.
    if (statueNum <= 1 && engine::Settings::Store().GetInt(kFullStatueKey, 0) != 1) return;
    MoveKingBricksIntoFirstStatue();
}

void StatueManager::MoveKingBricksIntoFirstStatue() {
    engine::SceneObject* first = Statue(0);
    if (!first) return;
    for (const engine::Ref<engine::SceneObject>& king : kingTemp) {
        engine::SceneObject* brick = king.Get();
        if (!brick) continue;
        brick->SetActive(false);
        // Through the manager, so that a brick already under statue 0 also becomes its last.
        brick->SetParent(&Object(), true);
        brick->SetParent(first, true);
    }
}

void StatueManager::MoveOnToNextStatue() {
    // With 5 statues, 3 goes to 4, and 4 wraps to 0.
    if (statueNum == StatueCount() - 1) {
        // The series is built: it starts again at statue 0 with the king bricks, and the
        // stored flag keeps every finished building shown at the next launch.
        MoveKingBricksIntoFirstStatue();
        statueNum = 0;
        engine::Settings::Store().SetInt(kFullStatueKey, 1);
    } else {
        ++statueNum;
    }
    brickNum = 0;
}

engine::SceneObject* StatueManager::BrickOrder() {
    if (!usable_) return nullptr;
    // One pass over the series and the wrap always finds a brick, since the wrap frees the
    // king bricks; the bound only guards a series whose king bricks are missing.
    for (int statuesTried = 0; statuesTried <= StatueCount() + 1; ++statuesTried) {
        engine::SceneObject* statue = Statue(statueNum);
        for (int i = brickNum; i < statue->ChildCount(); ++i) {
            engine::SceneObject* brick = statue->Child(i);
            if (!brick->ActiveSelf()) {
                // The brick is returned still inactive, so the advanced cursor is what keeps it
                // from being handed out twice. With the cursor at 5 and bricks 5 and 6 active,
                // brick 7 is returned and the cursor becomes 8.
                brickNum = i + 1;
                return brick;
            }
        }
        MoveOnToNextStatue();
    }
    report_.Error("every brick of every statue is built; no brick for this gold");
    return nullptr;
}

int StatueManager::GetStackCnt() {
    // Counts positions from the cursor to the end, whatever their active flags: 24 bricks with the
    // cursor at 7 leave 17.
    stackBrickCnt = usable_ ? Statue(statueNum)->ChildCount() - brickNum : 0;
    return stackBrickCnt;
}

int StatueManager::GetGoldFillValue() const {
    if (!usable_) return 0;
    // Whole percent, rounded down: 7 of 24 bricks gives 700 / 24 = 29.
    return brickNum * 100 / Statue(statueNum)->ChildCount();
}

// Rebuilds the view from the cursor alone, so bricks claimed but not yet shown appear here. It
// only switches bricks on; those past the cursor keep their state.
void StatueManager::ResetStatue() {
    if (!usable_) return;
    if (statueNum != 0) Statue(statueNum - 1)->SetActive(false);
    engine::SceneObject* statue = Statue(statueNum);
    statue->SetActive(true);
    for (int i = 0; i < brickNum && i < statue->ChildCount(); ++i) {
        statue->Child(i)->SetActive(true);
    }
    CompletionEffect()->SetActive(false);
    engine::SceneObject* last = Statue(StatueCount() - 1);
    // At statue 0 the previous statue is the last one, which the statueNum - 1 step above cannot
    // reach.
    if (statueNum == 0 && last->ActiveSelf()) last->SetActive(false);
}

void StatueManager::ChangeStatue() {
    if (UIManager* ui = report_.Need(UIManager::instance,
                                     "no UIManager instance; the gold gauge is not reset")) {
        ui->ResetGoldFill();
    }
    if (!usable_) return;
    CompletionEffect()->SetActive(false);
    engine::SceneObject* last = Statue(StatueCount() - 1);
    // A visible last statue is taken as the sign that the series has just wrapped, so statue 0
    // follows it.
    if (last->ActiveSelf()) {
        last->SetActive(false);
        Statue(0)->SetActive(true);
        return;
    }
    if (engine::SceneObject* previous = Statue(statueNum - 1)) previous->SetActive(false);
    Statue(statueNum)->SetActive(true);
}

void StatueManager::BuildComplete(bool isPerfect) {
    if (!usable_) return;
    int finished = 0;
    if (isPerfect) {
        // Read before moving on, which changes statueNum.
        finished = statueNum;
        MoveOnToNextStatue();
    } else {
        // The brick hand-out has already moved on to the next statue.
        finished = statueNum == 0 ? StatueCount() - 1 : statueNum - 1;
    }
    Present(finished, isPerfect);
}

void StatueManager::Present(int finished, bool isPerfect) {
    engine::SceneObject* statue = Statue(finished);
    // The slide moves in world space, but the statue is put back by its local position, so this is
    // taken before any tween runs.
    const engine::Vec3 restPosition = statue->LocalPosition();
    CompletionEffect()->SetActive(true);

    // Each Euler angle is interpolated as a number: from a yaw of 165 this is one full turn.
    engine::Tweens::LocalRotate(*statue, kTurnEndEuler, kTurnSeconds,
                                engine::RotateMode::FastBeyond360)
        .SetEase(engine::Ease::Linear)
        .SetTarget(*this)
        .OnComplete([this, isPerfect] {
            // A perfect finish leaves the statue standing; it is hidden by a later ResetStatue.
            if (!isPerfect) ChangeStatue();
        });
    if (isPerfect) return;

    engine::Tweens::Move(*statue, statue->Position() + kSlideOffset, kSlideSeconds)
        .SetDelay(kSlideDelay)
        .SetTarget(*this)
        .OnPlay([this] { CompletionEffect()->SetActive(false); })
        .OnComplete([finishedStatue = engine::Ref<engine::SceneObject>(statue), restPosition] {
            engine::SceneObject* done = finishedStatue.Get();
            if (!done) return;
            // Switching the bricks off makes them free again for the next round of the series.
            for (int i = 0; i < done->ChildCount(); ++i) done->Child(i)->SetActive(false);
            done->SetLocalPosition(restPosition);
        });
}

void StatueManager::SaveStatueOrder() {
    EventsManager* events =
        report_.Need(EventsManager::instance,
                     "no EventsManager instance; the clear is not reported to analytics");
    StageManager* stage = report_.Need(
        StageManager::instance, "no StageManager instance; the clear is not reported to analytics");
    // Reports the number held at this moment, so a call after StageManager::UpStageLevel would
    // report the following stage.
    if (events && stage) events->ClearStage(stage->GetFBStageLevel());

    engine::SettingsStore& store = engine::Settings::Store();
    store.SetInt(kBrickNumKey, brickNum);
    store.SetInt(kStatueNumKey, statueNum);
    // Also covers the FullStatue flag, which MoveOnToNextStatue sets without flushing.
    engine::Settings::FlushStore();
}
