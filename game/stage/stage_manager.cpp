#include "game/stage/stage_manager.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/sdk/store_review.hpp"
#include "engine/settings/settings.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "publisher/analytics/push_manager.hpp"

namespace {

constexpr const char* kStageLevelKey = "StageLevel";
constexpr const char* kFBStageLevelKey = "FBStageLevel";
constexpr const char* kPushCheckKey = "PushCheck";

// The answer of one asynchronous review step; shared with the service's callback, which
// may arrive after the routine (or its owner) has gone.
using ReviewAnswer = std::shared_ptr<std::optional<int>>;

}  // namespace

void StageManager::OnCreate() {
    if (!instance) instance = this;
    LoadCounters();
}

void StageManager::LoadCounters() {
    engine::SettingsStore& store = engine::Settings::Store();
    const int storedLevel = store.GetInt(kStageLevelKey, 0);
    stageLevel = storedLevel;
    if (storedLevel < 0 || storedLevel > kLastLayout) {
        // Above the last layout is where the wrap would have taken it: back to layout 9.
        stageLevel = storedLevel < 0 ? 0 : kWrapLayout;
        report_.Warning("stored \"StageLevel\" " + std::to_string(storedLevel) +
                        " is outside 0 to " + std::to_string(kLastLayout) + "; using " +
                        std::to_string(stageLevel));
    }
    const int storedNumber = store.GetInt(kFBStageLevelKey, 1);
    fbStageLevel = storedNumber;
    if (storedNumber < 1) {
        fbStageLevel = 1;
        report_.Warning("stored \"FBStageLevel\" " + std::to_string(storedNumber) +
                        " is below 1; using 1");
    }
}

void StageManager::OnFirstFrame() {
    // Every launch from layout 6 on moves the pending reminder; nothing writes "PushCheck".
    if (stageLevel < kReminderLayout) return;
    if (engine::Settings::Store().GetInt(kPushCheckKey, 0) != 0) return;
    if (PushManager* push =
            report_.Need(PushManager::instance,
                         "no PushManager instance is registered, so no reminder is requested")) {
        push->RequestAutho();
    }
}

void StageManager::UpStageLevel() {
    stageLevel += 1;
    fbStageLevel += 1;
    OverLevelReset();
    // Flushed at once: an app killed right after a clear resumes at the next stage.
    SettingStage();
    engine::Settings::FlushStore();
    if (stageLevel == kReviewLayout) StoreReview();
}

void StageManager::OverLevelReset() {
    if (stageLevel <= kLastLayout) return;
    // The stage just cleared used the last layout: leave it complete and switched off for
    // its next turn, then continue at the wrap layout.
    const int played = stageLevel - 1;
    if (FoodManager* food =
            report_.Need(FoodManager::instance,
                         "no FoodManager instance is registered, so food layout " +
                             std::to_string(played) + " is not switched off at the wrap")) {
        food->ResetStageOff(played);
    }
    if (ObstacleManager* obstacles =
            report_.Need(ObstacleManager::instance,
                         "no ObstacleManager instance is registered, so obstacle layout " +
                             std::to_string(played) + " is not switched off at the wrap")) {
        obstacles->ResetStageOff(played);
    }
    stageLevel = kWrapLayout;
}

void StageManager::SettingStage() {
    engine::SettingsStore& store = engine::Settings::Store();
    store.SetInt(kStageLevelKey, stageLevel);
    store.SetInt(kFBStageLevelKey, fbStageLevel);
}

void StageManager::StoreReview() {
    StartRoutine(requireRate());
}

engine::Routine StageManager::requireRate() {
    auto* review = engine::Engine::Current().FindService<engine::StoreReview>();
    if (!review) {
        report_.Error("no store review service is installed, so no review is requested");
        co_return;
    }
    ReviewAnswer request = std::make_shared<std::optional<int>>();
    review->RequestReviewFlow([request](int errorCode) { *request = errorCode; });
    // The conditions hold plain pointers: a temporary with a destructor inside a co_await
    // expression is destroyed twice by some compilers. The shared answers live in this frame.
    co_await engine::WaitUntil{[answer = request.get()] { return answer->has_value(); }};
    if (**request != 0) co_return;

    // Looked up again: the wait spans frames.
    review = engine::Engine::Current().FindService<engine::StoreReview>();
    if (!review) co_return;
    ReviewAnswer launch = std::make_shared<std::optional<int>>();
    review->LaunchReviewFlow([launch](int errorCode) { *launch = errorCode; });
    // What the launch answers is not inspected; the routine only ends with it.
    co_await engine::WaitUntil{[answer = launch.get()] { return answer->has_value(); }};
}
