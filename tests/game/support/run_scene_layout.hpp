#pragma once
// The game scene of a run, described as data: what a scenario may vary (items on the road,
// statues, pacing) and the scene file built from it. The file goes through the scene loader,
// so every type, field, signal and operation name used here must be what the game registers.
//
// The road runs along +z from the player's start at the origin. Layout k of the food and
// obstacle containers is child k ("Stage k+1"); food layouts have groups 0, 1 and 2.

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/types.hpp"

namespace game_test {

inline constexpr int kLayouts = 28;
inline constexpr int kGroups = 3;
inline constexpr int kBrood = 30;
inline constexpr int kGoldPieces = 20;
inline constexpr int kKingBricks = 24;
inline constexpr int kCameras = 6;
inline constexpr int kPoolSources = 10;

// Box edge lengths of the player and of a follower at scale 1 (the player's start scale).
inline constexpr engine::Vec3 kPlayerBox{0.2f, 0.3f, 0.3f};
inline constexpr engine::Vec3 kFollowerBox{0.1f, 0.2f, 0.1f};

// Formation slot of follower `index` in the brood holder: four columns that leave the lane
// x = -0.2 .. 0.2 free (an obstacle there meets the player only), rows behind the player.
engine::Vec3 FollowerSlot(int index);

// One object on the road with a trigger box. `tag` is what the game recognises ("Food1",
// "Food2", "Obstacle", "FeverAnt", ...).
struct RoadItem {
    std::string tag;
    float x = 0;
    float z = 0;
    float width = 0.1f;  // along x
    float depth = 0.1f;  // along z
};

struct FoodLayout {
    std::array<std::vector<RoadItem>, kGroups> groups;
};

// Three themes with colours that tell them apart: theme k has main colour (10 + k, 0, 0).
struct Theme {
    engine::Rgba8 main, mainEmission, plane, planeEmission, side, sideEmission, fog;
};
Theme ThemeColours(int theme);

struct SceneOptions {
    std::array<FoodLayout, kLayouts> food;
    std::array<std::vector<RoadItem>, kLayouts> obstacles;
    int statues = 2;
    int bricksPerStatue = 10;
    // TimeInterstitialShower's interval, seconds of real time.
    float interstitialInterval = 30;
    // AdsManager's delay between preparing the ad formats.
    float adDelayPerType = 0;

    // `count` items with `tag` in a line along z, starting at z0, `spacing` apart.
    SceneOptions& AddLine(int layout, int group, const std::string& tag, int count, float z0,
                          float spacing, float x = 0);
    SceneOptions& AddFood(int layout, int group, RoadItem item);
    // An obstacle in the player's lane (x = 0, 0.2 wide) unless told otherwise.
    SceneOptions& AddObstacle(int layout, float z, float x = 0, float width = 0.2f);
};

// The scene file's JSON.
nlohmann::json BuildSceneJson(const SceneOptions& options);

// ---- paths of the scene's objects -------------------------------------------------------
namespace paths {
inline constexpr const char* kPlayer = "/Player";
inline constexpr const char* kModelPivot = "/Player/ModelPivot";
inline constexpr const char* kAntModel = "/Player/ModelPivot/AntModel";
inline constexpr const char* kFallen = "/Player/Fallen";
inline constexpr const char* kBabySet = "/Player/BabySet";
inline constexpr const char* kFeverAura = "/Player/FeverAura";
inline constexpr const char* kGoldSet = "/Player/GoldSet";
inline constexpr const char* kCamSet = "/CamSet";
inline constexpr const char* kMainCamera = "/Main Camera";
inline constexpr const char* kGreenPlane = "/GreenPlane";
inline constexpr const char* kSideWallLeft = "/SideWallL";
inline constexpr const char* kSideWallRight = "/SideWallR";
inline constexpr const char* kFirstPlane = "/FirstPlane";
inline constexpr const char* kSecondPlane = "/SecondPlane";
inline constexpr const char* kStatueStand = "/StatueStand";
inline constexpr const char* kClearEffect = "/ClearEffect";
inline constexpr const char* kGrowthEffect = "/GrowthEffect";
inline constexpr const char* kFeverEffect = "/FeverEffect";
inline constexpr const char* kFoodManager = "/FoodManager";
inline constexpr const char* kObstacleManager = "/ObstacleManager";
inline constexpr const char* kDeathAntSpawner = "/DeathAntSpawner";
inline constexpr const char* kAudioManager = "/AudioManager";
inline constexpr const char* kCanvas = "/Canvas";
inline constexpr const char* kTitle = "/Canvas/Title";
inline constexpr const char* kTitleLogo = "/Canvas/TitleLogo";
inline constexpr const char* kTutorial = "/Canvas/Tutorial";
inline constexpr const char* kLevelText = "/Canvas/LevelText";
inline constexpr const char* kBabyGauge = "/Canvas/BabyGauge";
inline constexpr const char* kBabyFill = "/Canvas/BabyGauge/Fill";
inline constexpr const char* kBabyText = "/Canvas/BabyGauge/Count";
inline constexpr const char* kGoldGauge = "/Canvas/GoldGauge";
inline constexpr const char* kFailImage = "/Canvas/FailImage";
inline constexpr const char* kNextButton = "/Canvas/NextBtn";
inline constexpr const char* kFeverButton = "/Canvas/FeverBtn";
inline constexpr const char* kOptionButton = "/Canvas/OptionBtn";
inline constexpr const char* kOptionSet = "/Canvas/OptionHolder/OptionSet";
inline constexpr const char* kHapticButton = "/Canvas/OptionHolder/OptionSet/HapticBtn";
inline constexpr const char* kSoundButton = "/Canvas/OptionHolder/OptionSet/SoundBtn";

std::string Camera(int index);
std::string Follower(int index);
std::string FoodLayoutPath(int layout);
std::string FoodGroup(int layout, int group);
// Item `index` of a group, in the order the options added them.
std::string FoodItem(int layout, int group, int index);
std::string ObstacleLayoutPath(int layout);
std::string Obstacle(int layout, int index);
// Source `index` of a pool: "GetItem", "DeathAnt", "GoldMove" or "GoldDrop".
std::string PoolSource(const std::string& pool, int index);
}  // namespace paths

// Material and sprite names the scene uses.
namespace names {
inline constexpr const char* kAntMaterial = "AntMat";
inline constexpr const char* kRoadMaterial = "RoadMat";
inline constexpr const char* kMainMaterial = "WorldMain";
inline constexpr const char* kPlaneMaterial = "WorldPlane";
inline constexpr const char* kSideMaterial = "WorldSide";
std::string SkyMaterial(int theme);
inline constexpr const char* kHapticOnSprite = "UI/HapticOn";
inline constexpr const char* kHapticOffSprite = "UI/HapticOff";
inline constexpr const char* kSoundOnSprite = "UI/SoundOn";
inline constexpr const char* kSoundOffSprite = "UI/SoundOff";
}  // namespace names

// The fever manager's colours in the scene.
inline constexpr engine::Rgba8 kDefaultCol1{20, 20, 20, 255};
inline constexpr engine::Rgba8 kDefaultCol2{0, 0, 0, 255};
inline constexpr engine::Rgba8 kFeverCol1{255, 200, 0, 255};
inline constexpr engine::Rgba8 kFeverCol2{255, 100, 0, 255};

}  // namespace game_test
