// Thirty followers of the ant's level merge into it and it grows, in a slow-motion beat, to the
// next size level: speed, road, walls, limits, camera, shadows and road tiling per level.

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.hpp"
#include "engine/core/time.hpp"
#include "engine/math/easing.hpp"
#include "engine/render/render_settings.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/level_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "tests/game/scenarios/scenario_checks.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {
namespace {

// What the ant and the world look like at a size level once its growth has begun.
struct LevelValues {
    int level;
    float speed;
    float limit;
    float roadWidth;
    float drag;  // x of the touch helper's drag direction
    int camera;
    float shadowDistance;
    float tiling;  // the road texture's vertical tiling
    float animatorSpeed;
    float scale;
};
constexpr LevelValues kLevel2{2, 55, 20.6f, 46.5f, 20, 3, 200, 75, 1.3f, 8};
constexpr LevelValues kLevel3{3, 250, 70, 165, 100, 4, 1000, 25, 1.7f, 60};

// The values the growth sets at its start (all but the animator speed and the scale, which
// come when it completes).
void ExpectGrowthStarted(const RunScene& scene, const LevelValues& v) {
    SCOPED_TRACE("growth to level " + std::to_string(v.level));
    const PlayerController& player = scene.Player();
    EXPECT_EQ(player.antLevel, v.level);
    EXPECT_FLOAT_EQ(player.moveSpeed, v.speed);
    EXPECT_NEAR(player.limitPos, v.limit, 1e-4f);
    const engine::Vec3 road = scene.Object(paths::kGreenPlane).LocalScale();
    EXPECT_NEAR(road.x, v.roadWidth, 1e-4f);
    EXPECT_FLOAT_EQ(road.y, 1);
    EXPECT_FLOAT_EQ(road.z, 3000);
    EXPECT_EQ(scene.Object(paths::kSideWallLeft).LocalPosition(),
              engine::Vec3(-0.5f * road.x, -0.3f, 749));
    EXPECT_EQ(scene.Object(paths::kSideWallRight).LocalPosition(),
              engine::Vec3(0.5f * road.x, -0.3f, 749));
    EXPECT_EQ(scene.Get<TouchTranslate>(paths::kPlayer).dragDirection, engine::Vec3(v.drag, 0, 0));
    ExpectLiveCamera(scene, v.camera);
    EXPECT_FLOAT_EQ(scene.GetEngine().GetService<engine::RenderSettings>().shadowDistance,
                    v.shadowDistance);
    ASSERT_TRUE(LevelManager::instance && LevelManager::instance->roadMat);
    EXPECT_EQ(LevelManager::instance->roadMat->mainTextureScale, engine::Vec2(1, v.tiling));
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 0.3f);
    EXPECT_TRUE(scene.IsShown(paths::kGrowthEffect));
}

float Scale(const RunScene& scene) {
    return scene.Object(paths::kPlayer).LocalScale().x;
}

float AnimatorSpeed(const RunScene& scene) {
    return scene.Get<engine::Animator>(paths::kAntModel).speed;
}

// Thirty level-1 food in the lane, and thirty level-2 food in group 1 (shown at the first
// growth), far enough on that the ant meets them at full level-2 speed.
SceneOptions TwoBroods() {
    SceneOptions options;
    options.AddLine(0, 0, "Food1", 30, 0.5f, 0.1f);
    options.AddLine(0, 1, "Food2", 30, 40, 2);
    return options;
}

TEST(GrowthScenario, ThirtyFollowersMergeAndTheAntGrowsToLevelTwoThenThree) {
    RunScene scene(TwoBroods());
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    scene.StartRun();
    EXPECT_FALSE(scene.IsShown(paths::FoodGroup(0, 1)));
    const int mergesBefore = scene.Get<engine::AudioSource>(paths::kAudioManager + std::string("/MergeBaby")).PlayCount();

    // ---- the 30th level-1 food: the merge ------------------------------------------------
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().antLevel == 2; }, 240));
    const int64_t merge = scene.Frame();
    const engine::Vec3 slot0 = FollowerSlot(0);
    {
        SCOPED_TRACE("the merge frame");
        const PlayerController& player = scene.Player();
        EXPECT_EQ(player.foodCnt, 30) << "the count stays 30 until the growth completes";
        EXPECT_EQ(BabyAnt::liveCnt.Get(), 0);
        for (int i = 0; i < kBrood; ++i) {
            EXPECT_FALSE(scene.Get<BabyAnt>(paths::Follower(i)).Enabled()) << "follower " << i;
        }
        EXPECT_TRUE(scene.IsShown(paths::FoodGroup(0, 1))) << "group 1 shows at the first growth";
        EXPECT_EQ(DeathAntSpawner::instance->sizeLevel, 1);
        EXPECT_EQ(scene.Get<engine::AudioSource>(paths::kAudioManager + std::string("/MergeBaby"))
                      .PlayCount(),
                  mergesBefore + 1);
        EXPECT_EQ(scene.Text(paths::kBabyText), "0/30");
        EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
    }

    // The brood shrinks into the ant over 0.3 s.
    scene.Frames(9);
    {
        SCOPED_TRACE("half-way through the shrink");
        const engine::SceneObject& follower = scene.Object(paths::Follower(0));
        EXPECT_NEAR(follower.LocalScale().x, 0.5f, 1e-3f);
        const engine::Vec3 halfWay = 0.5f * slot0 + engine::Vec3(0, 0.5f, 0);
        EXPECT_NEAR(follower.LocalPosition().x, halfWay.x, 1e-3f);
        EXPECT_NEAR(follower.LocalPosition().y, halfWay.y, 1e-3f);
        EXPECT_NEAR(follower.LocalPosition().z, halfWay.z, 1e-3f);
    }

    // 0.3 s after the merge the slow motion begins.
    scene.Frames(8);
    ASSERT_EQ(scene.Frame(), merge + 17);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 2.5f);
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
    ExpectLiveCamera(scene, 2);
    const float firstPlaneY = scene.Object(paths::kFirstPlane).Position().y;

    scene.Frames(1);
    ExpectGrowthStarted(scene, kLevel2);
    EXPECT_NEAR(scene.Object(paths::kFirstPlane).Position().y, firstPlaneY - 1, 1e-5f);
    EXPECT_FLOAT_EQ(Scale(scene), 1) << "the growth tween first advances in the next frame";
    EXPECT_EQ(ShownFollowers(scene), std::vector<int>{}) << "the brood is reset and hidden";
    for (int i = 0; i < kBrood; ++i) {
        const engine::SceneObject& follower = scene.Object(paths::Follower(i));
        EXPECT_EQ(follower.LocalScale(), engine::Vec3(0, 0, 0)) << "follower " << i;
        EXPECT_EQ(follower.LocalPosition(), FollowerSlot(i)) << "follower " << i;
    }

    // In slow motion (time scale 0.3) the ant runs 55 x 0.005 per frame and reaches scale 8
    // with OutQuad easing 60 frames (one second of real time) later.
    float z = PlayerZ(scene);
    scene.Frames(1);
    EXPECT_NEAR(PlayerZ(scene) - z, 55 * 0.005f, 1e-4f);
    EXPECT_NEAR(Scale(scene), 1 + 7 * engine::Evaluate(engine::Ease::OutQuad, 1.0f / 60), 1e-3f);
    scene.Frames(29);
    EXPECT_NEAR(Scale(scene), 1 + 7 * engine::Evaluate(engine::Ease::OutQuad, 0.5f), 1e-3f);
    scene.Frames(29);
    ASSERT_EQ(scene.Frame(), merge + 77);
    EXPECT_LT(Scale(scene), 8);
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 0.3f);
    EXPECT_EQ(scene.Player().foodCnt, 30);
    EXPECT_FLOAT_EQ(AnimatorSpeed(scene), 1);

    scene.Frames(1);
    {
        SCOPED_TRACE("the growth completes, 78 frames after the merge");
        EXPECT_FLOAT_EQ(Scale(scene), 8);
        EXPECT_FLOAT_EQ(AnimatorSpeed(scene), 1.3f);
        EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
        EXPECT_EQ(scene.Player().foodCnt, 0);
        for (int i = 0; i < kBrood; ++i) {
            EXPECT_TRUE(scene.Get<BabyAnt>(paths::Follower(i)).Enabled()) << "follower " << i;
        }
    }
    z = PlayerZ(scene);
    scene.Frames(1);
    EXPECT_NEAR(PlayerZ(scene) - z, 55.0f / 60, 1e-3f);

    // ---- thirty level-2 food: the growth to the giant ---------------------------------------
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().antLevel == 3; }, 240));
    const int64_t giant = scene.Frame();
    EXPECT_EQ(scene.Player().foodCnt, 30);
    const float secondPlaneY = scene.Object(paths::kSecondPlane).Position().y;
    scene.Frames(17);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 55);
    scene.Frames(1);
    ExpectGrowthStarted(scene, kLevel3);
    EXPECT_NEAR(scene.Object(paths::kFirstPlane).Position().y, secondPlaneY, 1e-5f);
    EXPECT_EQ(scene.Player().check, 10) << "bricks the current statue still lacks";

    scene.Frames(59);
    ASSERT_EQ(scene.Frame(), giant + 77);
    EXPECT_EQ(scene.RaiseCount("giantLevel"), 0);
    EXPECT_TRUE(scene.IsShown(paths::kBabyGauge));
    scene.Frames(1);
    {
        SCOPED_TRACE("the giant growth completes");
        EXPECT_FLOAT_EQ(Scale(scene), 60);
        EXPECT_FLOAT_EQ(AnimatorSpeed(scene), 1.7f);
        EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
        EXPECT_EQ(scene.Player().foodCnt, 0);
        EXPECT_EQ(scene.RaiseCount("giantLevel"), 1);
        EXPECT_EQ(scene.LastRaise("giantLevel"), giant + 78);
        EXPECT_FALSE(scene.IsShown(paths::kBabyGauge)) << "the follower gauge hides at level 3";
    }
    z = PlayerZ(scene);
    scene.Frames(1);
    EXPECT_NEAR(PlayerZ(scene) - z, 250.0f / 60, 1e-3f);
}

// Fever on at the growth to level 2 gives 65; fever starting after it gives 3.5.
TEST(GrowthScenario, FeverAtTheGrowthPicksTheFeverSpeed) {
    SceneOptions options;
    options.AddFood(0, 0, {"FeverAnt", 0, 0.3f});
    options.AddLine(0, 0, "Food1", 30, 0.5f, 0.1f);
    options.AddFood(0, 1, {"FeverAnt", 0, 40});
    RunScene scene(options);
    ASSERT_TRUE(scene.Load()) << scene.LoadError();
    scene.Frames(5);
    scene.StartRun();

    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().isFever; }, 60));
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 3.5f);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Player().antLevel == 2; }, 240));
    scene.Frames(18);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 65);
    scene.Frames(60);
    EXPECT_FLOAT_EQ(Scale(scene), 8);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 65);

    // A second fever ant at level 2: fever again, at 3.5 whatever the level.
    const float beforeSecond = PlayerZ(scene);
    ASSERT_LT(beforeSecond, 40);
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.IsShown(paths::FoodItem(0, 1, 0)); }, 120));
    EXPECT_TRUE(scene.Player().isFever);
    EXPECT_FLOAT_EQ(scene.Player().moveSpeed, 3.5f);
    EXPECT_EQ(scene.Player().antLevel, 2);
}

}  // namespace
}  // namespace game_test
