#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bootstrap/content_list.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "publisher/boot/async_scene_transfer.hpp"
#include "publisher/boot/don_destroy_obj.hpp"
#include "publisher/boot/kestavo_splash.hpp"
#include "tests/publisher/boot/boot_fixture.hpp"

namespace Kestavo::testing {
namespace {

using ::testing::ElementsAre;

// The app boots scene 0 of content/scenes.json; the splash there must hand over to the scene
// after it, and hold the Publisher object the publisher's managers live on.
TEST_F(BootTest, TheShippedSceneListStartsOnTheSplashWhichHandsOverToTheGame) {
    std::vector<std::filesystem::path> scenes;
    std::string error;
    ASSERT_TRUE(engine::ReadSceneList(ContentDir(), scenes, error)) << error;
    ASSERT_THAT(scenes,
                ElementsAre(ContentDir() / "scenes/boot.json", ContentDir() / "scenes/game.json"));

    engine::Scene boot("probe");  // never live: nothing runs
    ASSERT_TRUE(engine::LoadSceneFile(scenes[0], boot, &error)) << error;
    const auto* transfer = boot.FindComponent<AsyncSceneTransfer>();
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->sceneName, scenes[1].stem().string());

    const engine::SceneObject* publisher = boot.Find("/Publisher");
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->Parent(), nullptr);
    EXPECT_NE(publisher->GetComponent<DonDestroyObj>(), nullptr);

    const auto* splash = boot.FindComponent<KestavoSplash>();
    ASSERT_NE(splash, nullptr);
    EXPECT_NE(splash->Object().GetComponent<engine::Image>(), nullptr);
    EXPECT_NE(splash->Object().GetComponentInParent<engine::CanvasGroup>(), nullptr);
}

}  // namespace
}  // namespace Kestavo::testing
