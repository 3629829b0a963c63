// Worker ants clearing rock pieces: the pool of 20, the walk to the piece at the worker's
// own height, the carry off the road and the stones they show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/run/player_controller.hpp"
#include "game/statue/ant_worker.hpp"
#include "game/statue/stone_size.hpp"
#include "game/statue/worker_manager.hpp"
#include "tests/game/statue/statue_fixture.hpp"

namespace statue_test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Fixture for the pool and its jobs. The constructor sets up the player and the parent of the rock
// pieces; building the manager is left to each test, so that one can clear the player reference
// first.
class WorkersTest : public game_test::GameTest {
  protected:
    WorkersTest() {
        // The player is only asked for its size: it never needs to come to life here.
        SceneObject* player = make_.Object("Player");
        // Switched off before the controller is added, so its creation moments do not run; that is
        // why `instance` is set by hand below. The scale of 2 differs from the default 1, which
        // tells a worker that took the player's size from one that kept its own.
        player->SetActive(false);
        player->SetLocalScale({2, 2, 2});
        PlayerController::instance = player->AddComponent<PlayerController>();
        rocks = make_.Object("Rocks");
    }

    // The worker template, inactive, with its two stones; then the manager that copies it.
    WorkerManager* AddManager() {
        SceneObject* templ = make_.Object("Worker");
        templ->SetActive(false);
        // An offset the copies must not keep: the pool test expects them at exactly {0, 0, 0}.
        templ->SetPosition({7, 7, 7});
        SceneObject* stones = make_.Object("Stones", templ);
        // Child order is the stone number that StoneShown takes: 0 is the small stone, 1 the big
        // one.
        make_.Object("Small", stones)->SetActive(false);
        make_.Object("Big", stones)->SetActive(false);
        templ->AddComponent<AntWorker>()->myRock = stones;
        SceneObject* holder = make_.Object("Workers");
        // The holder stays off until the manager has its template. Added to an active holder, the
        // manager would wake and build its pool with `worker` still unset.
        holder->SetActive(false);
        auto* manager = holder->AddComponent<WorkerManager>();
        manager->worker = templ;
        holder->SetActive(true);
        return manager;
    }
    // A rock piece; `stone` -1 leaves it without a StoneSize.
    SceneObject* AddPiece(Vec3 position, int stone = 0) {
        SceneObject* piece = make_.Object("Piece" + std::to_string(rocks->ChildCount()), rocks);
        piece->SetPosition(position);
        if (stone >= 0) piece->AddComponent<StoneSize>()->myNum = stone;
        return piece;
    }
    // Reads the stone's own flag, so a stone left switched on under a hidden worker still counts
    // as shown.
    static bool StoneShown(const AntWorker& worker, int stone) {
        return worker.myRock->Child(stone)->ActiveSelf();
    }

    SceneObject* rocks = nullptr;
};

TEST_F(WorkersTest, ThePoolHoldsTwentyHiddenWorkersAtTheOrigin) {
    WorkerManager* manager = AddManager();
    EXPECT_EQ(WorkerManager::instance.Get(), manager);
    EXPECT_EQ(manager->Object().ChildCount(), WorkerManager::kPoolSize);
    for (int i = 0; i < WorkerManager::kPoolSize; ++i) {
        ASSERT_TRUE(manager->workers[i]) << i;
        const SceneObject& ant = manager->workers[i]->Object();
        EXPECT_EQ(ant.Parent(), &manager->Object());
        EXPECT_FALSE(ant.ActiveSelf());
        ExpectNear(ant.Position(), {0, 0, 0}, 0);
        // A copy still pointing at the template's stones would switch that shared pair instead of
        // its own.
        EXPECT_EQ(manager->workers[i]->myRock->Parent(), &ant) << "each copy carries its own";
    }
    EXPECT_EQ(manager->cnt, 0);
}

TEST_F(WorkersTest, TheTwentyFirstJobGoesToTheFirstWorkerAgain) {
    WorkerManager* manager = AddManager();
    std::vector<SceneObject*> pieces;
    // `<=` makes 21 pieces, one more than the pool holds, at x 0, 3, 6 and so on up to 60.
    for (int i = 0; i <= WorkerManager::kPoolSize; ++i)
        pieces.push_back(AddPiece({3.0f * i, 0, 50}));
    const Vec3 from{1, 0, 40};
    for (int i = 0; i < WorkerManager::kPoolSize; ++i) manager->OnWork(from, pieces[i]);
    // The counter rests at 20 after the twentieth job. The next call starts over with worker 0 and
    // leaves it at 1.
    EXPECT_EQ(manager->cnt, WorkerManager::kPoolSize);

    manager->OnWork(from, pieces[WorkerManager::kPoolSize]);
    EXPECT_EQ(manager->cnt, 1);
    const SceneObject& first = manager->workers[0]->Object();
    ExpectNear(first.LocalScale(), {2, 2, 2}, 0);  // the player's size
    // Its first walk runs on beside the new one, which writes last and so wins.
    Frames(FramesFor(0.8));
    ExpectNear(first.Position(), pieces[WorkerManager::kPoolSize]->Position());
    EXPECT_FALSE(pieces[WorkerManager::kPoolSize]->ActiveSelf());
    // Piece 0 is hidden too: the first walk still reached its end, although the new job took the
    // same ant to x 60.
    EXPECT_FALSE(pieces[0]->ActiveSelf());
}

// The carry ends 50 units out from the piece, on the side its x lies: -3 gives -3 - 50 = -53 and 3
// gives 53. An x of 0 counts as the right side and gives 50.
TEST_F(WorkersTest, AWorkerCarriesItsStoneOffTheSideOfTheRoadItStandsOn) {
    struct Case {
        const char* what;
        float pieceX;
        int stone;
        float endX;
    };
    for (const Case& c : {Case{"at x 0, a big stone", 0, 1, 50},
                          Case{"left of the centre, a small stone", -3, 0, -53},
                          Case{"right of the centre, no StoneSize", 3, -1, 53}}) {
        SCOPED_TRACE(c.what);
        WorkerManager* manager = AddManager();
        SceneObject* piece = AddPiece({c.pieceX, 0, 30}, c.stone);
        manager->OnWork({1, 0, 20}, piece);
        AntWorker& worker = *manager->workers[0];
        SceneObject& ant = worker.Object();
        EXPECT_TRUE(ant.ActiveSelf());

        // FramesFor(0.8) is 48, so 47 frames stop just short of the pickup and the next one must
        // bring it. The carry is pinned the same way by 71 frames and 1, which ends it at frame
        // 120.
        Frames(FramesFor(0.8) - 1);
        EXPECT_TRUE(piece->ActiveSelf());
        EXPECT_FALSE(StoneShown(worker, 0) || StoneShown(worker, 1));
        Frames(1);
        EXPECT_FALSE(piece->ActiveSelf()) << "picked up at 0.8 s";
        ExpectNear(ant.Position(), {c.pieceX, 0, 30});
        // For stone -1 both comparisons are false, so a piece without StoneSize must show neither
        // stone.
        EXPECT_EQ(StoneShown(worker, 0), c.stone == 0);
        EXPECT_EQ(StoneShown(worker, 1), c.stone == 1);
        ExpectNear(ant.Forward(), {c.endX > 0 ? 1.0f : -1.0f, 0, 0});

        Frames(FramesFor(1.2) - 1);
        EXPECT_TRUE(ant.ActiveSelf());
        Frames(1);
        EXPECT_NEAR(ant.Position().x, c.endX, kNear);
        EXPECT_FALSE(ant.ActiveSelf()) << "gone at 2.0 s";
        EXPECT_FALSE(StoneShown(worker, 0) || StoneShown(worker, 1));
        // The next case builds its own pool, so this one goes first; the frame lets the removal
        // take effect.
        engine::Destroy(&manager->Object());
        Frames(1);
    }
}

TEST_F(WorkersTest, AWorkerWalksToThePieceAtItsOwnHeight) {
    WorkerManager* manager = AddManager();
    SceneObject* piece = AddPiece({4, 0.5f, 35});
    manager->OnWork({0, 2, 25}, piece);
    SceneObject& ant = manager->workers[0]->Object();
    // Checked before a frame runs: the ant faces level although the piece lies 1.5 below it, at
    // 0.5 against 2.
    EXPECT_NEAR(ant.Forward().y, 0, kNear);
    Frames(FramesFor(0.8));
    ExpectNear(ant.Position(), {4, 2, 35});
}

TEST_F(WorkersTest, HidingAWorkerStopsItAndDropsItsStone) {
    WorkerManager* manager = AddManager();
    manager->OnWork({0, 0, 20}, AddPiece({2, 0, 30}, 1));
    AntWorker& worker = *manager->workers[0];
    // 60 frames in all. The pickup came at frame 48, so the ant is 12 frames into the carry.
    Frames(FramesFor(1.0));
    ASSERT_TRUE(StoneShown(worker, 1));
    worker.Object().SetActive(false);
    EXPECT_FALSE(StoneShown(worker, 1));
    const Vec3 stoppedAt = worker.Object().Position();
    Frames(FramesFor(0.5));
    // Zero tolerance over 30 more frames: a carry still running would have moved the hidden ant.
    ExpectNear(worker.Object().Position(), stoppedAt, 0);
    EXPECT_FALSE(worker.cleanTw2.IsActive());
}

TEST_F(WorkersTest, ABadWorkerTemplateIsReportedAndJobsAreSkipped) {
    struct Case {
        const char* what;
        bool setTemplate;
        const char* error;
    };
    for (const Case& c : {Case{"no template", false, "worker is not set"},
                          Case{"a template without AntWorker", true, "no AntWorker"}}) {
        SCOPED_TRACE(c.what);
        // Both cases name their holder Workers and CountLogged matches on that path, so a report
        // kept from the first case would make the second count 2.
        log_.Clear();
        SceneObject* templ = make_.Object("Plain");
        templ->SetActive(false);
        SceneObject* holder = make_.Object("Workers");
        holder->SetActive(false);
        auto* manager = holder->AddComponent<WorkerManager>();
        if (c.setTemplate) manager->worker = templ;
        holder->SetActive(true);
        EXPECT_TRUE(Logged(log_, engine::LogLevel::Error, *holder, c.error));
        SceneObject* piece = AddPiece({0, 0, 30});
        manager->OnWork({0, 0, 0}, piece);
        manager->OnWork({0, 0, 0}, piece);
        EXPECT_EQ(CountLogged(log_, engine::LogLevel::Error, *holder, "no worker ants"), 1);
        EXPECT_TRUE(piece->ActiveSelf());
        engine::Destroy(holder);
        engine::Destroy(templ);
        Frames(1);
    }
}

TEST_F(WorkersTest, WithoutThePlayerAWorkerKeepsItsOwnSize) {
    PlayerController::instance.Reset();
    WorkerManager* manager = AddManager();
    manager->OnWork({0, 0, 0}, AddPiece({0, 0, 10}));
    manager->OnWork({0, 0, 0}, AddPiece({0, 0, 10}));
    ExpectNear(manager->workers[0]->Object().LocalScale(), {1, 1, 1}, 0);
    EXPECT_EQ(CountLogged(log_, engine::LogLevel::Error, manager->Object(), "PlayerController"), 1);
    // A missing player costs the worker its size, not its job, and the two jobs share one report.
    EXPECT_TRUE(manager->workers[1]->Object().ActiveSelf());
}

}  // namespace
}  // namespace statue_test
