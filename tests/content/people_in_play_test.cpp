// The people of the built game as the bot plays the last layout: a food man's gold sits
// between his hands, posed by his animator from the built model, while he waits with it and
// while he runs from the giant ant with it held up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/game/heavy_moment.hpp"
#include "engine/animation/animator.hpp"
#include "engine/animation/clip_sampler.hpp"
#include "engine/render/mesh_library.hpp"
#include "game/actors/food_man.hpp"
#include "tests/tools/built_models.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace {

using engine::Mat4;
using engine::MeshData;
using engine::Vec3;
using engine::Vec4;

// About a hand's width, in the man's body space.
constexpr float kFist = 0.035f;

class PeopleInPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bench::BootAtHeavyLayout(game, error)) << error;
        ASSERT_GT(engine::LoadBuiltModels(game.GetEngine(), bot::BuiltContentDir()), 20u);
        session = std::make_unique<bot::Session>(game.Runner());
        if (engine::SceneObject* layouts = game.GetEngine().FindObject("Food Layouts")) {
            if (engine::SceneObject* l = layouts->Child(bench::kHeavyLayout))
                l->GetComponentsInChildren(men);
        }
        ASSERT_GE(men.size(), 3u);
        mesh = game.GetEngine().GetService<engine::MeshLibrary>().Find("Man/Food");
        ASSERT_NE(mesh, nullptr);
    }

    // Between the man's two hands (each arm's vertex farthest from its shoulder), posed as
    // his animator plays, in his body's space.
    Vec3 BetweenHands(const FoodMan& man) const {
        const engine::AnimatorPlayback& playback =
            man.Object().GetComponent<engine::Animator>()->Playback();
        const engine::AnimationClip* clip = mesh->FindClip(playback.state);
        EXPECT_NE(clip, nullptr) << playback.state;
        if (!clip) return Vec3(0);
        const std::vector<Mat4> world = engine::JointWorldMatrices(
            mesh->skeleton, engine::SampleClip(*clip, mesh->skeleton, playback.time));
        const std::vector<Mat4> skin = engine::SkinMatrices(mesh->skeleton, world);
        Vec3 sum(0);
        for (const char* arm : {"ArmL", "ArmR"}) {
            const int joint = engine::JointIndex(*mesh, arm);
            const auto j = static_cast<size_t>(joint);
            const Vec3 shoulder = Vec3(glm::inverse(mesh->skeleton[j].inverseBind)[3]);
            const size_t tip = engine::FarthestVertex(*mesh, shoulder, joint);
            // The hand: the middle of what lies within a fist's size of the tip.
            Vec3 hand(0);
            int count = 0;
            for (size_t v = 0; v < mesh->positions.size(); ++v) {
                if (mesh->vertexJoints[v] != j ||
                    glm::distance(mesh->positions[v], mesh->positions[tip]) > kFist)
                    continue;
                hand += mesh->positions[v];
                ++count;
            }
            sum += Vec3(skin[j] * Vec4(hand / static_cast<float>(count), 1));
        }
        return sum * 0.5f;
    }

    // The bottom of the man's gold stack (FoodMan's `gold`) in his body's space.
    static Vec3 Gold(const FoodMan& man) {
        const engine::SceneObject* body = man.Object().Child(1);
        return Vec3(body->WorldToLocal() * Vec4(man.gold->Position(), 1));
    }

    bot::HeadlessGame game;
    std::unique_ptr<bot::Session> session;
    std::vector<FoodMan*> men;
    const MeshData* mesh = nullptr;
};

TEST_F(PeopleInPlay, AFoodMansGoldSitsBetweenHisHandsWaitingAndRunning) {
    game.Runner().RunFrames(30);
    for (const FoodMan* man : men) {
        SCOPED_TRACE(man->Object().Path());
        ASSERT_NE(man->gold.Get(), nullptr);
        EXPECT_EQ(man->Object().GetComponent<engine::Animator>()->Playback().state, "Idle");
        // The stack's bottom piece is 0.02 high; his hands hold it from the sides.
        const Vec3 hands = BetweenHands(*man), gold = Gold(*man);
        EXPECT_NEAR(hands.x, gold.x, 0.01f);
        EXPECT_NEAR(hands.z, gold.z, 0.02f);
        EXPECT_NEAR(hands.y, gold.y + 0.01f, 0.015f);
    }

    bench::HeavyMoment moment;
    std::string error;
    ASSERT_TRUE(bench::ReachHeavyMoment(game, *session, moment, error)) << error;
    for (int i = 0; i < 30; ++i) session->Frame();  // past the lift of the gold and the fade
    int running = 0;
    for (const FoodMan* man : men) {
        if (!man->isRun || !man->Object().ActiveInHierarchy()) continue;
        SCOPED_TRACE(man->Object().Path());
        ++running;
        EXPECT_EQ(man->Object().GetComponent<engine::Animator>()->Playback().state, "Giant");
        // Held up: the stack stands on his raised hands.
        const Vec3 hands = BetweenHands(*man), gold = Gold(*man);
        EXPECT_GT(hands.y, 0.35f) << "his hands are up";
        EXPECT_LT(glm::distance(hands, gold), 0.035f);
    }
    EXPECT_GT(running, 0);
}

}  // namespace
