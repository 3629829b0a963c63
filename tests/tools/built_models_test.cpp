// The shipped models as the build leaves them in build/<preset>/content/models: each one the
// scene names loads, has triangles facing outwards, fits the object it is drawn on, and the
// ants' run cycles loop seamlessly and move their legs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/animation/clip_sampler.hpp"
#include "engine/render/mesh_data.hpp"
#include "engine/render/mesh_library.hpp"
#include "tests/tools/built_models.hpp"

namespace engine {
namespace {

// The size each model is drawn at in the scene (its collider, or the scale of its object),
// and how closely the model's box has to match it: along every axis the model is at most
// `over` times the reference (it fits the collider), and its longest axis reaches at least
// `under` times the reference's longest (it fills it rather than hiding inside it).
struct Fit {
    const char* name;
    Vec3 reference;
    float over;
    float under;
};

const Fit kFits[] = {
    // The player's box collider 0.14 x 0.12 x 0.2.
    {"Ant/Player", {0.14f, 0.12f, 0.2f}, 1.0f, 0.85f},
    {"Ant/Fallen", {0.14f, 0.12f, 0.2f}, 1.0f, 0.85f},
    // A dead ant lies flat where an ant was: the player's footprint, a few hundredths high.
    {"Ant/Flat", {0.2f, 0.03f, 0.2f}, 1.0f, 0.85f},
    // A follower's sphere of radius 0.035 in slots 0.08 across and 0.1 deep.
    {"Ant/Baby", {0.08f, 0.07f, 0.1f}, 1.0f, 0.8f},
    // Food's sphere of radius 0.05: the model stands inside its 0.1 box.
    {"Food/Sugar", {0.1f, 0.1f, 0.1f}, 1.0f, 0.7f},
    {"Food/Cake", {0.1f, 0.1f, 0.1f}, 1.0f, 0.7f},
    // Gold stacks 0.02 apart on the ant's back (about 0.14 wide).
    {"Gold/Bar", {0.07f, 0.02f, 0.07f}, 1.0f, 0.8f},
    // The end line spans the level-3 road (165 wide) within its 400 x 300 x 60 trigger.
    {"Deco/FinishLine", {200.0f, 60.0f, 60.0f}, 1.0f, 0.825f},
    // The start gate spans the level-1 road (1.5 wide) with its posts just outside it; the
    // banner hangs between the posts (1.6 apart).
    {"Deco/Gate", {1.8f, 0.7f, 0.1f}, 1.0f, 0.9f},
    {"Deco/Banner", {1.5f, 0.15f, 0.05f}, 1.0f, 0.85f},
    // Effects, measured at the pose each joint reaches farthest (the renderer culls them by
    // it): round the ant (0.2 long), a dead ant's footprint, a statue's five-unit bricks, a
    // food man's head, the statue (about 25 across and 40 up) and the end area.
    {"Fx/Growth", {0.72f, 0.72f, 0.72f}, 1.0f, 0.9f},
    {"Fx/Aura", {0.4f, 0.15f, 0.4f}, 1.0f, 0.9f},
    {"Fx/FeverRays", {1.4f, 0.01f, 1.4f}, 1.0f, 0.9f},
    {"Fx/Splash", {0.21f, 0.1f, 0.21f}, 1.0f, 0.85f},
    {"Fx/Sparkle", {9.0f, 5.5f, 9.0f}, 1.0f, 0.9f},
    {"Fx/Stars", {0.65f, 0.11f, 0.65f}, 1.0f, 0.9f},
    {"Fx/Fireworks", {42.0f, 33.0f, 14.0f}, 1.0f, 0.9f},
    {"Fx/Confetti", {68.0f, 20.0f, 52.0f}, 1.0f, 0.9f},
    {"Fx/Spotlight", {42.0f, 60.0f, 42.0f}, 1.0f, 0.9f},
    // Road actors and decorations at level-1 size (the layouts scale them by 8 and 60): the
    // car, crate, barrier and swinging ball fill their triggers; the crown fits a bystander's
    // head, its post stands 0.4 high (the crown's spot), the pennants 0.37.
    {"Car/Taxi", {0.6f, 0.3f, 0.35f}, 1.0f, 0.95f},
    {"Deco/Crate", {0.1f, 0.1f, 0.1f}, 1.0001f, 0.95f},
    {"Deco/Fence", {0.3f, 0.1f, 0.05f}, 1.0f, 0.95f},
    {"Deco/Ball", {0.12f, 0.12f, 0.12f}, 1.0f, 0.85f},
    {"Deco/Crown", {0.08f, 0.06f, 0.08f}, 1.0f, 0.8f},
    {"Deco/Post", {0.13f, 0.41f, 0.13f}, 1.0f, 0.95f},
    {"Deco/Flag", {0.2f, 0.4f, 0.05f}, 1.0f, 0.9f},
    // Rock pieces sit 0.09 apart in rows 0.06 high; a worker carries a small or a big stone.
    {"Rock/Piece", {0.09f, 0.065f, 0.09f}, 1.0f, 0.85f},
    {"Rock/Small", {0.045f, 0.035f, 0.045f}, 1.0f, 0.8f},
    {"Rock/Big", {0.065f, 0.05f, 0.065f}, 1.0f, 0.85f},
    // The statue stand's plinth under the widest statue (60 x 12), with the column it rises
    // out of the ground on (the stand starts 400 down).
    {"Deco/Pedestal", {80.0f, 420.0f, 40.0f}, 1.0f, 0.95f},
    // The background: buildings in slots 180 apart, the hills a unit band scaled to
    // 3000 x 200 x 200.
    {"Building/GoldStatue0", {170.0f, 170.0f, 60.0f}, 1.0f, 0.35f},
    {"Building/GoldStatue1", {170.0f, 170.0f, 60.0f}, 1.0f, 0.35f},
    {"Building/GoldStatue2", {170.0f, 170.0f, 60.0f}, 1.0f, 0.35f},
    {"Building/GoldStatue3", {170.0f, 170.0f, 60.0f}, 1.0f, 0.35f},
    {"Building/GoldStatue4", {170.0f, 170.0f, 60.0f}, 1.0f, 0.35f},
    {"Building/Scaffold", {170.0f, 170.0f, 60.0f}, 1.0f, 0.35f},
    {"Deco/Hills", {1, 1, 1}, 1.0f, 0.95f},
    // Unit meshes the scene scales: walls, statue bricks, the road and ground planes.
    {"Deco/Brick", {1, 1, 1}, 1.0001f, 0.9999f},
    {"Cube", {1, 1, 1}, 1.0001f, 0.9999f},
    {"Plane", {1, 0, 1}, 1.0001f, 0.9999f},
};

TEST(BuiltModels, EveryModelFitsWhatTheSceneDrawsItOn) {
    for (const Fit& fit : kFits) {
        SCOPED_TRACE(fit.name);
        const MeshData* mesh = Library().Find(fit.name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_GT(mesh->TriangleCount(), 0u);
        const Vec3 size = mesh->Bounds().Size();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(size[axis], fit.reference[axis] * fit.over + 1e-6f) << axis;
        const float longest = std::max({size.x, size.y, size.z});
        EXPECT_GE(longest,
                  std::max({fit.reference.x, fit.reference.y, fit.reference.z}) * fit.under);
    }
}

TEST(BuiltModels, ModelsStandOnTheGroundWhereTheirObjectStands) {
    for (const char* name : {"Ant/Player",
                             "Ant/Baby",
                             "Ant/Flat",
                             "Food/Sugar",
                             "Food/Cake",
                             "Gold/Bar",
                             "Deco/Gate",
                             "Car/Taxi",
                             "Deco/Crate",
                             "Deco/Fence",
                             "Deco/Ball",
                             "Deco/Crown",
                             "Deco/Post",
                             "Rock/Small",
                             "Rock/Big",
                             "Building/GoldStatue0",
                             "Building/GoldStatue1",
                             "Building/GoldStatue2",
                             "Building/GoldStatue3",
                             "Building/GoldStatue4"}) {
        SCOPED_TRACE(name);
        const MeshBounds b = Library().Find(name)->Bounds();
        EXPECT_NEAR(b.min.y, 0.0f, 0.004f);
        EXPECT_NEAR((b.min.x + b.max.x) * 0.5f, 0.0f, 0.01f);  // centred across
    }
}

TEST(BuiltModels, EveryTriangleHasAreaAndFacesOutwards) {
    for (const auto& [name, mesh] : Library().Meshes()) {
        SCOPED_TRACE(name);
        size_t inward = 0;
        for (size_t i = 0; i < mesh.indices.size(); i += 3) {
            const uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            const Vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a],
                                         mesh.positions[c] - mesh.positions[a]);
            ASSERT_GT(glm::length(face), 0.0f) << "triangle " << i / 3;
            const Vec3 normals = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
            if (glm::dot(face, normals) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0u);
    }
}

TEST(BuiltModels, EveryModelIsAMeshTheSceneNames) {
    std::ifstream scene(ContentDir() / "scenes" / "game.json");
    std::stringstream text;
    text << scene.rdbuf();
    for (const auto& [name, mesh] : Library().Meshes()) {
        EXPECT_NE(text.str().find("\"" + name + "\""), std::string::npos) << name;
    }
    // Every model is fitted: here, or the ants, people and tools in built_people_test.cpp.
    for (const auto& [name, mesh] : Library().Meshes()) {
        const bool fitted = std::any_of(std::begin(kFits), std::end(kFits),
                                        [&](const Fit& f) { return name == f.name; });
        const bool people =
            name.starts_with("Ant/") || name.starts_with("Man/") || name.starts_with("Tool/");
        EXPECT_TRUE(fitted || people) << name << " has no fit";
    }
}

// The app loads every model at start-up and keeps them: all the model files together stay
// within 1.5 MB.
TEST(BuiltModels, AllModelFilesTogetherStayWithinOnePointFiveMegabytes) {
    constexpr uintmax_t kBudget = 1'500'000;
    uintmax_t total = 0;
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ContentDir() / "models")) {
        if (entry.path().extension() != ".mesh") continue;
        total += entry.file_size();
        ++files;
    }
    EXPECT_EQ(files, Library().Meshes().size());
    EXPECT_LE(total, kBudget) << total << " bytes in " << files << " model files";
}

// The angle in degrees between two rotations.
float Turn(const Mat4& a, const Mat4& b) {
    const Quat qa = glm::quat_cast(glm::mat3(a)), qb = glm::quat_cast(glm::mat3(b));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(qa),
                                                                          glm::normalize(qb))))));
}

TEST(BuiltModels, RunCyclesLoopSeamlesslyAndSwingTheLegsInTripods) {
    for (const char* name : {"Ant/Player", "Ant/Baby"}) {
        SCOPED_TRACE(name);
        const MeshData& mesh = *Library().Find(name);
        const AnimationClip* run = mesh.FindClip("Run");
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->loop);
        for (const ClipChannel& channel : run->channels) {
            EXPECT_EQ(channel.times.front(), 0.0f);
            EXPECT_EQ(channel.times.back(), run->duration);
            EXPECT_EQ(channel.values.front(), channel.values.back())
                << mesh.skeleton[channel.joint].name;
        }
        const auto at = [&](float t) {
            return JointWorldMatrices(mesh.skeleton, SampleClip(*run, mesh.skeleton, t));
        };
        const std::vector<Mat4> start = at(0), half = at(run->duration / 2),
                                end = at(run->duration * 0.9999f);
        for (const char* leg : {"LegL1", "LegL2", "LegL3", "LegR1", "LegR2", "LegR3"}) {
            const int j = JointIndex(mesh, leg);
            EXPECT_GT(Turn(start[static_cast<size_t>(j)], half[static_cast<size_t>(j)]), 30.0f)
                << leg;
            EXPECT_LT(Turn(start[static_cast<size_t>(j)], end[static_cast<size_t>(j)]), 0.1f)
                << leg;
        }
        // A quarter into the cycle one tripod is in the air: its feet are higher than the other's.
        const std::vector<Mat4> quarter = SkinMatrices(mesh.skeleton, at(run->duration / 4));
        // A leg's foot: the lowest vertex at rest that follows the leg's joint.
        const auto footHeight = [&](const char* leg) {
            const auto j = static_cast<uint16_t>(JointIndex(mesh, leg));
            Vec3 foot(0, 1e9f, 0);
            for (size_t v = 0; v < mesh.positions.size(); ++v) {
                if (mesh.vertexJoints[v] == j && mesh.positions[v].y < foot.y)
                    foot = mesh.positions[v];
            }
            return Vec3(quarter[j] * Vec4(foot, 1)).y;
        };
        for (const char* lifted : {"LegL1", "LegR2", "LegL3"}) {
            for (const char* planted : {"LegR1", "LegL2", "LegR3"}) {
                EXPECT_GT(footHeight(lifted), footHeight(planted)) << lifted << " over " << planted;
            }
        }
    }
    EXPECT_NE(Library().Find("Ant/Player")->FindClip("Idle"), nullptr);
}

}  // namespace
}  // namespace engine
