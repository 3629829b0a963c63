// The shipped models (build/<preset>/content/models) drawn by the renderer on a real GL ES 3
// context: slot colours, clips posed by an animator, crossfades, the restart at activation
// and the instancing of a brood. The models are tiny (an ant is 0.2 long), so each is drawn
// 15 times its size in front of the rig's camera. Each test keeps its frames in shots/.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/render/mesh_library.hpp"
#include "tests/engine/render/render_rig.hpp"

namespace engine {
namespace {

constexpr float kModelScale = 15;
constexpr float kFrame = 1.0f / 60;
const Vec4 kRed{1, 0, 0, 1};
const Vec4 kGreen{0, 1, 0, 1};
const Vec4 kLight{0.85f, 0.85f, 0.85f, 1};

std::filesystem::path ContentDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return dir ? dir : "";
}

// Pixels of a rectangle (top left inclusive, bottom right exclusive) whose colours differ by
// more than a little between two frames.
int ChangedPixels(const PixelImage& a, const PixelImage& b, glm::ivec2 from, glm::ivec2 to) {
    int changed = 0;
    for (int y = std::max(from.y, 0); y < std::min(to.y, a.height); ++y) {
        for (int x = std::max(from.x, 0); x < std::min(to.x, a.width); ++x) {
            const Rgba8 p = a.At(x, y), q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++changed;
        }
    }
    return changed;
}

class ModelRig : public RenderRig {
  protected:
    void SetUp() override {
        RenderRig::SetUp();
        if (testing::Test::IsSkipped() || HasFatalFailure()) return;
        LogCapture log;
        ASSERT_GE(LoadBuiltModels(e, ContentDir()), 10u) << "models in " << ContentDir();
        ASSERT_EQ(log.Count(LogLevel::Error), 0);
        camera->Object().SetPosition({0, 1, -6});
        AddSun({50, 30, 0});
    }

    // The model at `position`, turned by `yaw` degrees, drawing `material` of `color`.
    MeshRenderer& AddModel(const std::string& mesh, Vec3 position, float yaw,
                           const std::string& material, Vec4 color) {
        MeshRenderer& renderer = AddBox(mesh, position, Vec3(kModelScale), material, color);
        renderer.mesh = mesh;
        renderer.Object().SetRotation(EulerToQuat({0, yaw, 0}));
        return renderer;
    }
    // The player ant side on (facing +x) at the origin, with its scene animator: idle by
    // default, running while "IsRun" holds, dancing once "IsDance" fires.
    Animator& AddPlayerAnt(std::string defaultState = "Idle") {
        MeshRenderer& ant = AddModel("Ant/Player", {0, 0, 0}, 90, "Ant", kLight);
        SceneObject& object = ant.Object();
        object.SetActive(false);
        auto* animator = object.AddComponent<Animator>();
        animator->defaultState = std::move(defaultState);
        animator->parameters = {{"IsRun", AnimatorParameterKind::Bool, 0},
                                {"IsDance", AnimatorParameterKind::Trigger, 0}};
        object.SetActive(true);
        return *animator;
    }
    // The band under the side-on ant's body where its legs are, and the middle of its abdomen.
    glm::ivec2 LegsFrom() const { return PixelOf({-1.6f, 0.5f, 0}); }
    glm::ivec2 LegsTo() const { return PixelOf({1.6f, -0.05f, 0}); }
    Vec3 AbdomenSide() const { return {-0.84f, 0.8f, -0.45f}; }
};

using ModelsDraw = ModelRig;

TEST_F(ModelsDraw, PaintKeepsItsVertexColoursAndBaseTakesTheMaterialColourAndEmission) {
    // Sugar is painted white: the food material's colour does not reach it. The ant's body
    // is "Base" in white vertex colours: it shows the material's colour.
    MeshRenderer& sugar = AddModel("Food/Sugar", {-1.2f, 0, 0}, 0, "Food", kRed);
    MeshRenderer& ant = AddModel("Ant/Player", {1.2f, 0, 0}, 0, "Ant", kRed);
    const Vec3 sugarFace{-1.2f, 0.035f * kModelScale, -0.5f};
    // The ant faces away: the camera sees the back of its abdomen.
    const Vec3 antBack{1.2f, 0.05f * kModelScale, -1.5f};
    LogCapture log;
    const PixelImage red = Frame();
    const Rgba8 sugarPixel = PixelAt(red, sugarFace);
    EXPECT_GT(Brightness(sugarPixel), 300);
    EXPECT_LE(std::abs(sugarPixel.r - sugarPixel.b), 12) << "white, not tinted red";
    const Rgba8 antPixel = PixelAt(red, antBack);
    EXPECT_GT(antPixel.r, 60);
    EXPECT_LT(antPixel.g + antPixel.b, 10);
    EXPECT_EQ(log.Count(LogLevel::Info), 0) << "no stand-in boxes";

    library.Define("Ant").color = kGreen;
    library.Define("Ant").SetColor("_EmissionColor", {0, 0, 0.6f, 1});
    library.Define("Food").SetColor("_EmissionColor", {0, 0, 0.6f, 1});
    const PixelImage green = Frame();
    Keep(green, ".green-and-glowing");
    const Rgba8 glowing = PixelAt(green, antBack);
    EXPECT_GT(glowing.g, 60);
    EXPECT_LT(glowing.r, 10);
    EXPECT_GT(glowing.b, 140) << "the emission reaches Base";
    EXPECT_EQ(PixelAt(green, sugarFace), sugarPixel) << "neither tint nor emission on Paint";
    EXPECT_EQ(renderer->Stats().drawCalls, 2);
    (void)sugar, (void)ant;
}

TEST_F(ModelsDraw, TheRunClipMovesTheLegsWhileTheBodyStays) {
    Animator& ant = AddPlayerAnt();
    ant.SetBool("IsRun", true);
    e.RunFrames(30, kFrame);  // past the crossfade into "Run"
    ASSERT_EQ(ant.Playback().state, "Run");
    ASSERT_EQ(ant.Playback().previous, "");
    const PixelImage stride = Frame();
    Keep(stride, ".a");
    e.RunFrames(12, kFrame);  // half of the 0.4 s cycle: the other tripod forward
    const PixelImage other = Frame();
    Keep(other, ".b");
    EXPECT_EQ(renderer->Stats().posed, 1);
    const int legs = ChangedPixels(stride, other, LegsFrom(), LegsTo());
    EXPECT_GT(legs, 40) << "legs between " << testing::PrintToString(LegsFrom()) << " and "
                        << testing::PrintToString(LegsTo());
    EXPECT_LT(
        ColorDistance(PixelAt(stride, AbdomenSide()), PixelAt(other, AbdomenSide()).ToFloat()),
        0.08f)
        << "the abdomen keeps its place and colour";

    // Speed 0 (the ant at a death) holds the pose.
    ant.speed = 0;
    e.RunFrames(7, kFrame);
    EXPECT_EQ(ChangedPixels(other, Frame(), {0, 0}, {kShotSize.width, kShotSize.height}), 0);
}

TEST_F(ModelsDraw, HalfwayThroughTheCrossfadeTheLegsStandBetweenBothClips) {
    // Three ants in one place, each drawn alone: idle and running 0.1 s into their clips, and
    // one 0.1 s into a 0.2 s fade from the first pose to the second.
    Animator& idle = AddPlayerAnt("Idle");
    Animator& run = AddPlayerAnt("Run");
    Animator& fading = AddPlayerAnt("Idle");
    Animator* ants[] = {&idle, &run, &fading};
    fading.crossfadeSeconds = 0.2f;
    fading.SetBool("IsRun", true);
    for (Animator* ant : ants) ant->speed = 0;
    e.Step(kFrame);  // the fade enters "Run" at weight 0, both clips at time 0
    for (Animator* ant : ants) ant->speed = 1;
    e.RunFrames(6, kFrame);
    ASSERT_NEAR(fading.Playback().weight, 0.5f, 1e-4f);
    ASSERT_EQ(fading.Playback().previous, "Idle");
    ASSERT_NEAR(run.Playback().time, 0.1f, 1e-4f);
    ASSERT_NEAR(idle.Playback().time, 0.1f, 1e-4f);

    std::vector<PixelImage> frames;
    const char* names[] = {".idle", ".run", ".half"};
    for (int shown = 0; shown < 3; ++shown) {
        // Hidden by its renderer: the animators stay as they are.
        for (int i = 0; i < 3; ++i) {
            ants[i]->Object().GetComponent<MeshRenderer>()->SetEnabled(i == shown);
        }
        frames.push_back(Frame());
        Keep(frames.back(), names[shown]);
    }
    const int apart = ChangedPixels(frames[0], frames[1], LegsFrom(), LegsTo());
    const int fromIdle = ChangedPixels(frames[0], frames[2], LegsFrom(), LegsTo());
    const int fromRun = ChangedPixels(frames[2], frames[1], LegsFrom(), LegsTo());
    EXPECT_GT(apart, 40);
    EXPECT_GT(fromIdle, 10);
    EXPECT_GT(fromRun, 10);
    EXPECT_LT(fromIdle, apart);
    EXPECT_LT(fromRun, apart);
}

TEST_F(ModelsDraw, ReactivatedAntStartsOverAtItsDefaultState) {
    Animator& ant = AddPlayerAnt();
    const PixelImage start = Frame();
    ant.SetBool("IsRun", true);
    e.RunFrames(45, kFrame);
    const PixelImage running = Frame();
    Keep(running, ".running");
    EXPECT_GT(ChangedPixels(start, running, LegsFrom(), LegsTo()), 40);

    ant.Object().SetActive(false);
    e.RunFrames(3, kFrame);
    ant.Object().SetActive(true);
    const PixelImage again = Frame();
    Keep(again, ".again");
    EXPECT_EQ(ChangedPixels(start, again, {0, 0}, {kShotSize.width, kShotSize.height}), 0);
}

TEST_F(ModelsDraw, AStateWithoutAClipHoldsTheRestPoseAndSaysSoOnce) {
    Animator& ant = AddPlayerAnt();
    ant.parameters.push_back({"IsWave", AnimatorParameterKind::Trigger, 0});
    LogCapture log;
    ant.SetTrigger("IsWave");
    for (int i = 0; i < 5; ++i) {
        e.RunFrames(6, kFrame);
        Frame();
    }
    EXPECT_EQ(ant.Playback().state, "Wave");
    EXPECT_EQ(log.Texts(LogLevel::Info),
              std::vector<std::string>{"Animation: mesh \"Ant/Player\" has no clip \"Wave\"; "
                                       "that state holds the rest pose"});
}

// As on a man whose animator sits on his root while his body and the tool in his hand are
// drawn by children: the nearest animator above a mesh poses it.
TEST_F(ModelsDraw, AnAnimatorPosesTheModelsOfTheObjectsUnderIt) {
    SceneObject* root = e.CreateObject("Runner");
    root->SetActive(false);
    auto* animator = root->AddComponent<Animator>();
    animator->defaultState = "Idle";
    animator->parameters = {{"IsRun", AnimatorParameterKind::Bool, 0}};
    root->SetActive(true);
    MeshRenderer& ant = AddModel("Ant/Player", {0, 0, 0}, 90, "Ant", kLight);
    ant.Object().SetParent(root, false);
    animator->SetBool("IsRun", true);
    e.RunFrames(30, kFrame);
    const PixelImage stride = Frame();
    EXPECT_EQ(renderer->Stats().posed, 1);
    e.RunFrames(12, kFrame);
    const PixelImage other = Frame();
    Keep(other, ".child");
    EXPECT_GT(ChangedPixels(stride, other, LegsFrom(), LegsTo()), 40) << "the child's legs run";
}

// The brood: 30 followers behind the player, hatched a frame apart so that each runs in its
// own phase. Posed instances share one draw per mesh and material.
TEST_F(ModelsDraw, ThirtyRunningBabiesAndThePlayerAreTwoDrawCalls) {
    camera->Object().SetPosition({0, 9, -16});
    camera->Object().SetRotation(EulerToQuat({25, 0, 0}));
    MeshRenderer& player = AddModel("Ant/Player", {0, 0, 2.5f}, 0, "Ant", kLight);
    player.Object().AddComponent<Animator>()->defaultState = "Run";
    for (int i = 0; i < 30; ++i) {
        const Vec3 slot{(i % 5 - 2) * 1.2f, 0, 1.2f - (i / 5) * 1.5f};
        MeshRenderer& baby = AddModel("Ant/Baby", slot, 0, "Ant", kLight);
        SceneObject& object = baby.Object();
        object.SetActive(false);
        auto* animator = object.AddComponent<Animator>();
        animator->defaultState = "Run";
        animator->parameters = {{"IsRun", AnimatorParameterKind::Bool, 1}};
        object.SetActive(true);
        e.Step(kFrame);
    }
    const PixelImage brood = Frame();
    const FrameStats& stats = renderer->Stats();
    EXPECT_EQ(stats.instances, 31);
    EXPECT_EQ(stats.posed, 31) << "posed once for the shadow map and the view";
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(stats.shadowDrawCalls, 2);
    (void)brood;
}

}  // namespace
}  // namespace engine
