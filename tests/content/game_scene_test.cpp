// The built game scene, played as the app plays it: the shipped boot scene hands over to it,
// every engine, publisher and game type registered, desktop stand-ins replaced by test
// doubles.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_types.hpp"
#include "engine/bootstrap/content_list.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/platform/fake_http_client.hpp"
#include "engine/scene/resources.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/settings/settings.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/bg_manager.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

std::filesystem::path BuiltContent() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return dir ? dir : "";
}

template <class Interface, class Impl, class... Args>
void Install(engine::Engine& e, Args&&... args) {
    e.SetService<Interface>(std::make_unique<Impl>(e, std::forward<Args>(args)...));
}

class BuiltGameSceneTest : public ::testing::Test {
  protected:
    BuiltGameSceneTest() {
        engine::Log::SetStderrEnabled(false);
        RegisterAppTypes();
        engine::SharedRandom().Seed(7);
        engine::Engine& e = runner.GetEngine();
        e.GetService<engine::Settings>().UseFile(temp.Path() / "settings.json");
        const std::string key(86, 'k');  // a well-formed test key, nothing secret
        e.GetService<engine::Config>().Load(
            temp.Write("config.json", R"({"ads": {"sdkKey": ")" + key + R"("}})"));
        Install<engine::Device, engine::FakeDevice>(e);
        Install<engine::HttpClient, engine::FakeHttpClient>(e);
        Install<engine::Attribution, engine::RecordingAttribution>(e);
        Install<engine::AdMediation, engine::LocalTestAdNetwork>(e,
                                                                 engine::TestAdNetworkSettings{});
        Install<engine::Analytics, engine::RecordingAnalytics>(e);
        Install<engine::Haptics, engine::RecordingHaptics>(e);
        Install<engine::Notifications, engine::RecordingNotifications>(e);
        Install<engine::StoreReview, engine::ScriptedStoreReview>(e);
        Install<engine::RemoteSettings, engine::ScriptedRemoteSettings>(e);
    }
    ~BuiltGameSceneTest() override { engine::Log::SetStderrEnabled(true); }

    // Loads the built content and runs the boot scene until the game scene's title screen is
    // up.
    void BootIntoTheGameScene() {
        engine::Engine& e = runner.GetEngine();
        std::string error;
        ASSERT_TRUE(engine::UseContent(e, BuiltContent(), error)) << error;
        ASSERT_TRUE(runner.Boot());
        ASSERT_TRUE(runner.RunUntil([&] { return e.ActiveScene().Name() == "game"; }, 60 * 20))
            << "still in scene " << e.ActiveScene().Name() << "\n"
            << Errors();
        runner.RunSeconds(1.5);
    }

    engine::SettingsStore& Store() {
        return runner.GetEngine().GetService<engine::Settings>().store();
    }

    std::string Errors() const {
        std::string all;
        for (const std::string& line : log.Texts(engine::LogLevel::Error)) all += line + "\n";
        return all;
    }

    engine::LogCapture log;
    engine::testing::TempDir temp;
    engine::HeadlessRunner runner;
};

// The active flags of a container's children, in child order.
std::vector<bool> Shown(const engine::SceneObject& container) {
    std::vector<bool> shown;
    for (const engine::SceneObject* child : container.Children())
        shown.push_back(child->ActiveSelf());
    return shown;
}

// The first `first` entries are `value`, the rest the opposite.
std::vector<bool> FirstOnes(int count, int first, bool value) {
    std::vector<bool> flags(size_t(count), !value);
    for (int i = 0; i < first && i < count; ++i) flags[size_t(i)] = value;
    return flags;
}

TEST_F(BuiltGameSceneTest, TheBootSceneHandsOverToTheBuiltGameSceneWhichRunsWithoutErrors) {
    engine::Engine& e = runner.GetEngine();
    BootIntoTheGameScene();
    if (HasFatalFailure()) return;

    // The title screen: stage 1 uses layout 0, the ant waits.
    const auto* food = e.ActiveScene().FindComponent<FoodManager>();
    ASSERT_NE(food, nullptr);
    EXPECT_TRUE(food->Object().Child(0)->ActiveSelf());
    EXPECT_FALSE(food->Object().Child(1)->ActiveSelf());
    PlayerController* player = PlayerController::instance.Get();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->Enabled());

    // The first touch in the lower half of the screen starts the run; the ant runs straight
    // on for a few seconds.
    runner.Pointer().Press({540, 300});
    runner.Pointer().Release();
    runner.RunSeconds(4);
    EXPECT_TRUE(player->Enabled());
    EXPECT_TRUE(player->isLive);
    EXPECT_GT(player->Object().Position().z, 8.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << Errors();
    // The scene declares every material it names, so none is made up with a warning.
    for (const std::string& line : log.Texts(engine::LogLevel::Warning)) {
        EXPECT_EQ(line.find("material library"), std::string::npos) << line;
    }
}

// The background shows a Gold building for each finished statue in place of a Back
// placeholder: building i stands for statue i, so both containers hold exactly one building
// per statue, and once the whole series is built every statue has its Gold building.
TEST_F(BuiltGameSceneTest, TheBackgroundHoldsOneBuildingPerStatueAndShowsOnePerFinishedStatue) {
    // Four statues finished: the last one is being built.
    Store().SetInt("StatueNum", 4);
    BootIntoTheGameScene();
    if (HasFatalFailure()) return;
    engine::Scene& scene = runner.GetEngine().ActiveScene();
    ASSERT_NE(StatueManager::instance.Get(), nullptr);
    const int statues = StatueManager::instance->StatueCount();
    ASSERT_EQ(statues, 5);

    std::vector<BGManager*> containers;
    scene.FindComponents(containers);
    ASSERT_EQ(containers.size(), 2u);
    const BGManager* gold = nullptr;
    const BGManager* back = nullptr;
    for (const BGManager* c : containers) (c->myType == BGManager::Type::Gold ? gold : back) = c;
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(gold->Object().ChildCount(), statues);
    EXPECT_EQ(back->Object().ChildCount(), statues);
    EXPECT_EQ(Shown(gold->Object()), FirstOnes(statues, 4, true));
    EXPECT_EQ(Shown(back->Object()), FirstOnes(statues, 4, false));

    // The last statue is finished and the brick hand-out wraps to statue 0: the next stage
    // shows every statue's Gold building and hides every placeholder.
    Store().SetInt("FullStatue", 1);
    Store().SetInt("StatueNum", 0);
    StageManager::instance->UpStageLevel();
    EventManager::instance->NextStage();
    runner.RunSeconds(1.5);
    EXPECT_EQ(Shown(gold->Object()), FirstOnes(statues, statues, true));
    EXPECT_EQ(Shown(back->Object()), FirstOnes(statues, statues, false));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << Errors();
}

}  // namespace
