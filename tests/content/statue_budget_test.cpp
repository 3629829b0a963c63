// The shipped game's drawn frames against the phone's triangle budget: the last layout (the
// most actors) played by the bot and drawn by the renderer with the built models at 720 x 1280,
// at its heaviest moment (see bench/game/heavy_moment.hpp) and every few frames from there to
// the end of the stage, with the largest statue about to be finished and every gold building
// up behind it.
// However the models change, no frame of it draws more than 60,000 triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "bench/game/heavy_moment.hpp"
#include "engine/gpu/headless_surface.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/render/renderer.hpp"
#include "engine/settings/settings.hpp"
#include "game/run/player_controller.hpp"
#include "game/statue/statue_manager.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace {

constexpr int64_t kTriangleBudget = 60'000;
constexpr engine::SurfaceSize kPhone{720, 1280};
// Frames between two drawn ones, and how long past the end line the drawing goes on.
constexpr int kDrawEvery = 6;
constexpr int kFramesPastTheLine = 60 * 6;

TEST(EndAreaBudget, NoFrameOfTheBusiestStageWithTheLargestStatueDrawsMoreThanTheBudget) {
    const engine::SurfaceResult surface = engine::CreateHeadlessSurface(kPhone);
    ASSERT_TRUE(surface.surface) << surface.message;
    ASSERT_TRUE(surface.surface->MakeCurrent());
    std::string error;
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::Create(error);
    ASSERT_TRUE(renderer) << error;

    bot::HeadlessGame game;
    ASSERT_GT(engine::LoadBuiltModels(game.GetEngine(), bot::BuiltContentDir()), 10u);
    auto& store = game.GetEngine().GetService<engine::Settings>().store();
    // The last statue a few bricks short of finished, and the series built once: the end
    // area shows the largest statue whole and every gold building behind it.
    store.SetInt("StatueNum", 4);
    store.SetInt("BrickNum", 80);
    store.SetInt("FullStatue", 1);
    ASSERT_TRUE(bench::BootAtHeavyLayout(game, error)) << error;
    ASSERT_GT(StatueManager::instance->Statue(4)->ChildCount(), 80);

    bot::Session session(game.Runner());
    int64_t heaviest = 0;
    int drawn = 0, frame = 0;
    auto draw = [&] {
        EXPECT_TRUE(renderer->DrawFrame(game.GetEngine(), kPhone));
        heaviest = std::max(heaviest, renderer->Stats().triangles);
        ++drawn;
    };
    auto drawSome = [&] {
        if (++frame % kDrawEvery == 0) draw();
    };
    const PlayerController* player = PlayerController::instance.Get();
    bench::HeavyMoment moment;
    ASSERT_TRUE(bench::ReachHeavyMoment(game, session, moment, error)) << error;
    draw();
    const int64_t atTheHeavyMoment = renderer->Stats().triangles;
    // On to the end line and the statue.
    int pastTheLine = 0;
    ASSERT_TRUE(session.RunUntil(
        [&] {
            drawSome();
            pastTheLine += player->isEnd;
            return pastTheLine >= kFramesPastTheLine;
        },
        60 * 90))
        << "the stage did not reach its end line";
    std::cout << "heaviest frame: " << heaviest << " triangles (" << atTheHeavyMoment
              << " at the heavy moment), " << drawn << " frames drawn\n";
    EXPECT_LE(heaviest, kTriangleBudget);
}

}  // namespace
