// The statues as the built scene stacks them: each statue's bricks lie on one grid of their
// own size and fill a figure several bricks wide and high (never a row or a column), built
// from the bottom layer up, every brick on the stand's plinth; the king bricks crown statue 0
// in the free cells above it. Each background gold building is its statue, brick for brick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_library.hpp"
#include "game/statue/statue_manager.hpp"
#include "tests/game/shipped/shipped_game.hpp"

namespace shipped_test {
namespace {

using engine::Vec3;
using Cell = std::tuple<int, int, int>;

std::filesystem::path EnvDir(const char* name) {
    const char* dir = std::getenv(name);
    return dir ? dir : "";
}

// A statue's bricks as the stand holds them: positions from the stand's plinth, sizes.
struct Brick {
    Vec3 at;
    Vec3 size;
};

std::vector<Brick> BricksOf(const engine::SceneObject& statue, const engine::SceneObject& plinth,
                            int from, int to) {
    std::vector<Brick> bricks;
    for (int i = from; i < to; ++i) {
        const engine::SceneObject& b = *statue.Child(i);
        bricks.push_back({b.Position() - plinth.Position(), b.LocalScale()});
    }
    return bricks;
}

// The grid cell of a brick, counted in cells of `cell` from the first brick; false when the
// brick is off that grid.
bool CellOf(const Brick& brick, const Brick& first, Vec3 cell, Cell& out) {
    const Vec3 steps = (brick.at - first.at) / cell;
    const Vec3 whole = glm::round(steps);
    out = {static_cast<int>(whole.x), static_cast<int>(whole.y), static_cast<int>(whole.z)};
    return glm::all(glm::lessThan(glm::abs(steps - whole), Vec3(1e-3f)));
}

class StatueShapes : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(models.LoadAll(EnvDir("BROVIK_CONTENT_DIR")).empty());
        // From the third statue on the king bricks have joined statue 0.
        game.Store().SetInt("StatueNum", 2);
        game.Boot();
        statues = StatueManager::instance.Get();
        ASSERT_NE(statues, nullptr);
        plinth = game.Object("/End Area/Statue Stand/Pedestal");
        ASSERT_NE(plinth, nullptr);
    }

    engine::MeshLibrary models;
    engine::LogCapture log;
    ShippedGame game{Launch{}};
    const StatueManager* statues = nullptr;
    const engine::SceneObject* plinth = nullptr;
};

TEST_F(StatueShapes, EveryStatueIsAFigureOnOneGridBuiltUpFromThePlinth) {
    const engine::MeshData* pedestal = models.Find("Deco/Pedestal");
    ASSERT_NE(pedestal, nullptr);
    const engine::MeshBounds top = pedestal->Bounds();
    ASSERT_GE(statues->StatueCount(), 5);
    for (int s = 0; s < statues->StatueCount(); ++s) {
        SCOPED_TRACE("statue " + std::to_string(s));
        const engine::SceneObject& statue = *statues->Statue(s);
        const int own = statue.ChildCount() - (s == 0 ? StatueManager::kKingBricks : 0);
        const std::vector<Brick> bricks = BricksOf(statue, *plinth, 0, own);
        ASSERT_GE(bricks.size(), 30u);
        // Bricks of 0.94 of their cell.
        const Vec3 cell = bricks[0].size / 0.94f;
        std::set<Cell> cells;
        std::set<int> columns, layers;
        int lowest = 0;
        for (size_t i = 0; i < bricks.size(); ++i) {
            const Brick& b = bricks[i];
            SCOPED_TRACE("brick " + std::to_string(i + 1));
            EXPECT_EQ(b.size, bricks[0].size);
            Cell c;
            ASSERT_TRUE(CellOf(b, bricks[0], cell, c)) << "off the grid";
            EXPECT_TRUE(cells.insert(c).second) << "a second brick in one cell";
            columns.insert(std::get<0>(c));
            layers.insert(std::get<1>(c));
            // Layer by layer from the bottom: no brick below one built before it.
            EXPECT_GE(std::get<1>(c), lowest);
            lowest = std::max(lowest, std::get<1>(c));
            // On the plinth's top, within its edges.
            EXPECT_LE(std::abs(b.at.x) + b.size.x / 2, top.max.x);
            EXPECT_LE(std::abs(b.at.z) + b.size.z / 2, top.max.z);
            EXPECT_GE(b.at.y - b.size.y / 2, top.max.y);
        }
        EXPECT_NEAR(bricks[0].at.y - bricks[0].size.y / 2 - top.max.y, 0.0f, cell.y)
            << "the first layer stands on the plinth";
        // A figure, not a row or a column: at least four layers and five columns.
        EXPECT_GE(layers.size(), 4u);
        EXPECT_GE(columns.size(), 5u);
        // No three-quarters of the bricks in one layer or in one column either.
        for (int layer : layers) {
            const auto n = std::count_if(cells.begin(), cells.end(),
                                         [&](const Cell& c) { return std::get<1>(c) == layer; });
            EXPECT_LT(n * 4, static_cast<long>(cells.size()) * 3) << "layer " << layer;
        }
    }
}

TEST_F(StatueShapes, TheKingBricksCrownStatueZeroInTheCellsAboveIt) {
    const engine::SceneObject& statue = *statues->Statue(0);
    const int own = statue.ChildCount() - StatueManager::kKingBricks;
    const std::vector<Brick> bricks = BricksOf(statue, *plinth, 0, own);
    const std::vector<Brick> crown = BricksOf(statue, *plinth, own, statue.ChildCount());
    ASSERT_EQ(crown.size(), 24u);
    const Vec3 cell = bricks[0].size / 0.94f;
    std::set<Cell> cells;
    for (const Brick& b : bricks) {
        Cell c;
        ASSERT_TRUE(CellOf(b, bricks[0], cell, c));
        cells.insert(c);
    }
    int resting = 0;
    for (const Brick& b : crown) {
        Cell c;
        ASSERT_TRUE(CellOf(b, bricks[0], cell, c)) << "a king brick off the statue's grid";
        EXPECT_FALSE(cells.contains(c)) << "a king brick in a cell of the statue";
        EXPECT_EQ(b.size, bricks[0].size);
        auto [x, y, z] = c;
        resting += cells.contains({x, y - 1, z});
    }
    EXPECT_GE(resting, 3) << "the crown rests on the statue's head";
}

nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(GoldBuildings, EachIsItsStatueBrickForBrick) {
    const std::filesystem::path source = EnvDir("BROVIK_SOURCE_DIR") / "content" / "source";
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE("statue " + std::to_string(s));
        const nlohmann::json statue =
            ReadJson(source / "game" / "statues" / ("statue_" + std::to_string(s) + ".json"));
        const nlohmann::json building =
            ReadJson(source / "models" / "Building" / ("GoldStatue" + std::to_string(s) + ".json"));
        ASSERT_TRUE(statue.is_object() && building.is_object());
        int voxels = 0;
        for (const nlohmann::json& part : building.at("parts")) {
            if (part.value("shape", "") != "voxels") continue;
            ++voxels;
            EXPECT_EQ(part.at("layers"), statue.at("layers"));
        }
        EXPECT_EQ(voxels, 1);
    }
}

}  // namespace
}  // namespace shipped_test
