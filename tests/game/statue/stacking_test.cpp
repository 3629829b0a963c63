// Gold pieces hopping onto their bricks: the landing's feedback, the effect copy and the
// brick growing into place; the bricks' recorded scales; the scene-file registration.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/easing.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "game/statue/ant_worker.hpp"
#include "game/statue/statue_set.hpp"
#include "game/statue/stone_size.hpp"
#include "game/statue/test_jump.hpp"
#include "game/statue/worker_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/statue/statue_fixture.hpp"
#include "tests/game/support/game_parts.hpp"

namespace statue_test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Runs TestJump and StatueSet in a headless engine, then loads a scene file that holds the statue
// components. The constructor builds what a landing touches: the audio rig, the gold icon and the
// effect's template. A test carries a piece with AddPiece, hides a brick with AddBrick, calls
// StackBrick and steps frames to fixed times: the hop lasts 0.8 s and the brick's growth one
// second more. Sound counts run on across passes, so tests compare with a count taken just before
// the hop. Tests that loop over cases destroy their objects before the next pass.
class StackingTest : public game_test::GameTest {
  protected:
    // The sound pools, the HUD's gold gauge (its child 2 the icon that pulses) and the landing
    // effect's template.
    StackingTest() {
        haptics = &Install<engine::Haptics, engine::RecordingHaptics>();
        Load([this](Maker& make) {
            audio_ = game_test::BuildAudio(make);
            SceneObject* hud = make.Object("Hud");
            SceneObject* goldSet = make.Object("GoldSet", hud);
            make.Object("Frame", goldSet);
            make.Object("Text", goldSet);
            icon = make.Object("Icon", goldSet);
            hud->AddComponent<UIManager>()->goldSet = goldSet;
            sparkle = make.Object("Sparkle");
            // Far from the brick and turned by 30 degrees, so a copy that moves to the brick but
            // keeps the template's rotation can be told from both the template and the piece.
            sparkle->SetPosition({0, -100, 0});
            sparkle->SetEulerAngles({0, 30, 0});
        });
    }
    int GoldMoves() const { return audio_.TotalPlays(game_test::kGoldMove); }
    int GoldDrops() const { return audio_.TotalPlays(game_test::kGoldDrop); }

    // A gold piece carried by the player; its first frame runs with the stored "IsHaptic".
    TestJump* AddPiece() {
        SceneObject* player = make_.Object("Player");
        player->SetPosition({0, 0, 10});
        piece = make_.Object("Piece", player);
        piece->SetLocalPosition({0, 1, -1});
        piece->SetLocalEulerAngles({0, 90, 0});
        // The component is added while the piece is inactive, so `effect` is in place before the
        // first frame, where a missing effect is reported as an error.
        piece->SetActive(false);
        auto* jump = piece->AddComponent<TestJump>();
        jump->effect = sparkle;
        piece->SetActive(true);
        Frames(1);
        return jump;
    }
    // The brick ends up at (5, 0, 60) + (0, 4, 0) = (5, 4, 60) in the world. It starts inactive,
    // so its activation can be put down to StackBrick. `statueShown` changes only the parent: a
    // brick can be active itself and still be hidden with its statue.
    SceneObject* AddBrick(Vec3 scale, bool statueShown) {
        SceneObject* statue = make_.Object("Statue");
        statue->SetPosition({5, 0, 60});
        SceneObject* brick = make_.Object("Brick", statue);
        brick->SetLocalPosition({0, 4, 0});
        brick->SetLocalScale(scale);
        brick->SetActive(false);
        statue->SetActive(statueShown);
        return brick;
    }
    // Finds copies by the template's name among the scene's roots; one that was renamed or given a
    // parent would not be counted. The result is a snapshot, so callers can destroy the copies
    // while they walk it.
    std::vector<SceneObject*> EffectCopies() {
        std::vector<SceneObject*> copies;
        for (SceneObject* root : engine_.ActiveScene().Roots()) {
            if (root != sparkle && root->Name() == sparkle->Name()) copies.push_back(root);
        }
        return copies;
    }
    game_test::AudioRig audio_;
    engine::RecordingHaptics* haptics = nullptr;
    SceneObject* icon = nullptr;
    SceneObject* sparkle = nullptr;
    SceneObject* piece = nullptr;
};

TEST_F(StackingTest, APieceHopsOntoItsBrickWhichGrowsToItsScaleASecondAfterTheLanding) {
    struct Case {
        const char* what;
        Vec3 scale;
        bool statueShown;
    };
    // The zero scale must stay zero through the growth, and a hidden statue must not keep its
    // brick from growing.
    for (const Case& c : {Case{"a brick of scale 2", {2, 2, 2}, true},
                          Case{"a brick shrunk to zero", {0, 0, 0}, true},
                          Case{"a brick of a hidden statue", {1.5f, 1, 0.5f}, false}}) {
        SCOPED_TRACE(c.what);
        TestJump* jump = AddPiece();
        SceneObject* brick = AddBrick(c.scale, c.statueShown);
        // Both world positions are read before the hop moves the piece: the start is (0, 0, 10) +
        // (0, 1, -1) = (0, 1, 9).
        const Vec3 target = brick->Position();
        const Vec3 start = piece->Position();
        const int moves = GoldMoves();
        const int drops = GoldDrops();

        jump->StackBrick(brick);
        EXPECT_EQ(GoldMoves(), moves + 1);
        EXPECT_TRUE(brick->ActiveSelf());
        EXPECT_EQ(brick->ActiveInHierarchy(), c.statueShown);
        // Shrunk within the call, with no frame in between, so the brick just activated is not
        // seen at full size while the piece is in the air.
        ExpectNear(brick->LocalScale(), {0, 0, 0}, 0);

        // Half-way in time: one hop of 50 on the sine-out eased line.
        Frames(FramesFor(0.4));
        // Sine-out at 0.5 is about 0.707. The height uses the eased value too: 50 * 4 * 0.707 *
        // 0.293 is about 41.4, which puts the piece near (3.5, 44.5, 45.1), already past the top
        // of its hop.
        const float eased = engine::Evaluate(engine::Ease::OutSine, 0.5f);
        ExpectNear(piece->Position(),
                   start + (target - start) * eased + Vec3(0, 50 * 4 * eased * (1 - eased), 0),
                   1e-3f);
        // One frame short of 0.8 s, so that the single frame after it has to be the one that
        // lands.
        Frames(FramesFor(0.4) - 1);
        EXPECT_TRUE(piece->ActiveSelf());
        EXPECT_TRUE(EffectCopies().empty());
        Frames(1);
        EXPECT_FALSE(piece->ActiveSelf()) << "landed at 0.8 s";
        ExpectNear(piece->LocalScale(), {0, 0, 0}, 0);
        ExpectNear(piece->Position(), target);
        // The piece began with a yaw of 90 relative to the player, so the identity shows that the
        // hop turned it as well.
        ExpectSameRotation(piece->LocalRotation(), engine::Quat(1, 0, 0, 0));
        ASSERT_EQ(EffectCopies().size(), 1u);
        ExpectNear(EffectCopies()[0]->Position(), target);
        ExpectSameRotation(EffectCopies()[0]->Rotation(), sparkle->Rotation());
        EXPECT_EQ(GoldDrops(), drops + 1);
        ExpectNear(brick->LocalScale(), {0, 0, 0}, 0);

        // Back-out: past its own size half-way, then settling on it.
        Frames(FramesFor(0.5));
        // The growth starts at the landing and multiplies the brick's own scale, so (1.5, 1, 0.5)
        // keeps its proportions on the way.
        ExpectNear(brick->LocalScale(), c.scale * engine::Evaluate(engine::Ease::OutBack, 0.5f));
        Frames(FramesFor(0.5));
        ExpectNear(brick->LocalScale(), c.scale, 0);
        // The next pass expects exactly one copy, so this one has to go. Destroying the parents
        // takes the piece and the brick with them.
        for (SceneObject* copy : EffectCopies()) engine::Destroy(copy);
        engine::Destroy(piece->Parent());
        engine::Destroy(brick->Parent());
        Frames(1);
    }
}

// The setting is stored inverted: 0 means haptics on, 1 means off. Sound, effect copy and pulse
// are expected in both passes; only the number of impacts differs.
TEST_F(StackingTest, WithHapticsSwitchedOffALandingStillSoundsShowsAndPulses) {
    for (int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        engine::Settings::Store().SetInt("IsHaptic", stored);
        TestJump* jump = AddPiece();
        EXPECT_EQ(TestJump::isHaptic.Get(), stored == 0);
        SceneObject* brick = AddBrick({1, 1, 1}, true);
        haptics->impacts.clear();
        const int drops = GoldDrops();
        // The pulse of the pass before may have left another scale, and the check below needs a
        // start of exactly 1.
        icon->SetLocalScale({1, 1, 1});

        jump->StackBrick(brick);
        Frames(FramesFor(0.8));
        // The landing falls on the last frame of the 0.8 s; one more gives the icon's pulse time
        // to rise above 1.
        Frames(1);
        EXPECT_EQ(haptics->impacts.size(), stored == 0 ? 1u : 0u);
        if (!haptics->impacts.empty()) {
            EXPECT_EQ(haptics->impacts[0], engine::HapticImpact::Light);
        }
        EXPECT_EQ(GoldDrops(), drops + 1);
        EXPECT_EQ(EffectCopies().size(), 1u);
        EXPECT_GT(icon->LocalScale().x, 1.0f) << "the HUD's gold icon pulses";
        for (SceneObject* copy : EffectCopies()) engine::Destroy(copy);
        engine::Destroy(piece->Parent());
        engine::Destroy(brick->Parent());
        Frames(FramesFor(1));
    }
}

// The effect's error comes with the first frame, the brick's from the StackBrick call itself.
// Neither stops the component: the later hop with a real brick runs to its end with no effect to
// copy.
TEST_F(StackingTest, APieceWithoutEffectOrBrickSaysSoAndStaysPut) {
    SceneObject* player = make_.Object("Player");
    SceneObject* bare = make_.Object("Bare", player);
    auto* jump = bare->AddComponent<TestJump>();
    Frames(1);
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *bare, "effect"));
    jump->StackBrick(nullptr);
    EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *bare, "StackBrick"));
    SceneObject* brick = AddBrick({1, 1, 1}, true);
    jump->StackBrick(brick);
    // Two seconds cover the 0.8 s hop and the 1 s growth.
    Frames(FramesFor(2));
    EXPECT_FALSE(bare->ActiveSelf());
    ExpectNear(brick->LocalScale(), {1, 1, 1}, 0);
}

// Activation gives brickScale its size; the first frame fills in the scales and shrinks the
// bricks. Each scale has to be read before its brick is shrunk, or zeros would be recorded.
TEST_F(StackingTest, AStatueSetRecordsEachBrickScaleAndShrinksItBeforeTheFirstFrame) {
    SceneObject* statue = make_.Object("Statue");
    statue->SetActive(false);
    const std::vector<Vec3> scales{{1, 1, 1}, {2, 0.5f, 3}, {0, 0, 0}};
    for (size_t i = 0; i < scales.size(); ++i) {
        make_.Object("Brick" + std::to_string(i), statue)->SetLocalScale(scales[i]);
    }
    auto* set = statue->AddComponent<StatueSet>();
    statue->SetActive(true);
    EXPECT_EQ(set->brickScale.size(), scales.size());
    ExpectNear(statue->Child(1)->LocalScale(), scales[1], 0);  // not before the first frame
    Frames(1);
    ASSERT_EQ(set->brickScale.size(), scales.size());
    for (size_t i = 0; i < scales.size(); ++i) {
        ExpectNear(set->brickScale[i], scales[i], 0);
        ExpectNear(statue->Child(static_cast<int>(i))->LocalScale(), {0, 0, 0}, 0);
    }
}

// Scene files reach the statue parts through the registry.
using StatueTypes = game_test::GameTest;

// No frame is run: the values checked are in place once LoadSceneFile returns, the worker copies
// included. `Piece` names `/Spark` before that object is listed, so references have to be resolved
// after the objects are made.
TEST_F(StatueTypes, SceneFilesSetTheStatueValues) {
    std::string kings;
    // The separator goes before each entry but the first, since JSON allows no trailing comma.
    for (int k = 0; k < StatueManager::kKingBricks; ++k) {
        kings += std::string(k ? ", " : "") + "\"/Kings/K" + std::to_string(k) + "\"";
    }
    std::string kingObjects;
    for (int k = 0; k < StatueManager::kKingBricks; ++k) {
        kingObjects += std::string(k ? ", " : "") + "{\"name\": \"K" + std::to_string(k) + "\"}";
    }
    const auto file = dir_.Write("statue.json", R"({
      "objects": [
        {"name": "Kings", "children": [)" + kingObjects +
                                                    R"(]},
        {"name": "Statues", "components": [{"type": "StatueManager",
                                            "fields": {"kingTemp": [)" +
                                                    kings + R"(]}}],
         "children": [
           {"name": "S0", "components": [{"type": "StatueSet"}], "children": [{"name": "B"}]},
           {"name": "S1", "children": [{"name": "B"}]},
           {"name": "Effect"}]},
        {"name": "Piece", "components": [{"type": "TestJump", "fields": {"effect": "/Spark"}}]},
        {"name": "Spark"},
        {"name": "Rock", "components": [{"type": "StoneSize", "fields": {"myNum": 1}}]},
        {"name": "Template", "active": false,
         "components": [{"type": "AntWorker", "fields": {"myRock": "./Stones"}}],
         "children": [{"name": "Stones", "children": [{"name": "A"}, {"name": "B"}]}]},
        {"name": "Workers", "components": [{"type": "WorkerManager",
                                            "fields": {"worker": "/Template"}}]}
      ]
    })");
    std::string error;
    ASSERT_TRUE(engine::LoadSceneFile(file, engine_.ActiveScene(), &error)) << error;

    auto* statues = engine_.FindObject("Statues")->GetComponent<StatueManager>();
    // Index 23 is the last king brick, so a list cut short or shifted would show here.
    EXPECT_EQ(statues->kingTemp[23].Get(), engine_.FindObject("Kings/K23"));
    EXPECT_NE(engine_.FindObject("Statues/S0")->GetComponent<StatueSet>(), nullptr);
    EXPECT_EQ(engine_.FindObject("Piece")->GetComponent<TestJump>()->effect.Get(),
              engine_.FindObject("Spark"));
    EXPECT_EQ(engine_.FindObject("Rock")->GetComponent<StoneSize>()->myNum, 1);
    auto* workers = engine_.FindObject("Workers")->GetComponent<WorkerManager>();
    ASSERT_TRUE(workers->workers[0]);
    // A copy's stones are its own.
    EXPECT_EQ(workers->workers[0]->myRock->Parent(), &workers->workers[0]->Object());
}

}  // namespace
}  // namespace statue_test
