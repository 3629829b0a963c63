// A thousand stages in a row: the bot plays the real game scene from a fresh install through
// the wrap of the layouts (after layout 27 the stages go on at 9) and round the statue series
// more than once. After every clear the stored progress is what the game's rules say; nothing
// is logged as an error; the live scene objects and the process's memory stay flat.
//
// BROVIK_SOAK_STAGES sets another number of stages (for a quick look).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"
#include "engine/settings/settings.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "tests/bot/stage_rules.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace bot_test {
namespace {

int Stages() {
    const char* v = std::getenv("BROVIK_SOAK_STAGES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 1000;
}

// Resident memory of this process, from /proc/self/statm (pages).
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Counts error lines and keeps the first few, without keeping every line logged.
struct ErrorCount {
    int count = 0;
    std::vector<std::string> first;

    static void Sink(void* user, engine::LogLevel level, std::string_view text) {
        auto* self = static_cast<ErrorCount*>(user);
        if (level != engine::LogLevel::Error) return;
        if (self->first.size() < 5) self->first.emplace_back(text);
        ++self->count;
    }
};

struct Sample {
    int stage = 0;
    size_t liveObjects = 0;
    long rssKiB = 0;
};

void Print(const char* what, const Sample& s) {
    std::printf("soak: %-26s stage %4d: %zu live objects and components, %ld KiB resident\n", what,
                s.stage, s.liveObjects, s.rssKiB);
}

TEST(Soak, AThousandStagesInARow) {
    const int stages = Stages();
    ErrorCount errors;
    const engine::LogSinkId sink = engine::Log::AddSink(&ErrorCount::Sink, &errors);
    const auto start = std::chrono::steady_clock::now();

    bot::HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    std::vector<int> bricks;
    for (int i = 0; i < StatueManager::instance->StatueCount(); ++i) {
        bricks.push_back(StatueManager::instance->Statue(i)->ChildCount());
    }
    StatueRules rules(bricks, StatueManager::kKingBricks);
    bot::Session session(game.Runner());
    engine::SettingsStore& store = game.GetEngine().GetService<engine::Settings>().store();

    // Every layout is in use once the first 28 stages are played: from then on nothing new
    // comes into play, so memory and objects must stay as they are.
    constexpr int kWarmUp = 28;
    Sample first;
    Sample warm;
    Sample last;
    int statue = 0;
    int bricksTaken = 0;
    int seriesWraps = 0;
    const int64_t startFrame = game.Runner().FramesRun();
    const double startTime = engine::Time::Now();
    int gold = 0;
    for (int stage = 1; stage <= stages; ++stage) {
        const bot::StageResult r = session.PlayStage();
        ASSERT_TRUE(r.cleared) << "stage " << stage << " (layout " << r.layout
                               << ") not cleared in " << r.frames << " frames, " << r.attempts
                               << " runs, " << r.fails << " fails";
        ASSERT_EQ(r.stage, stage);
        ASSERT_EQ(r.layout, LayoutOf(stage));
        ASSERT_EQ(r.endLevel, 3) << "stage " << stage << ": not giant at the end line";
        ASSERT_GT(r.endGold, 0) << "stage " << stage << ": no gold";
        rules.Clear(r.endGold);
        const StoredProgress stored = StoredProgress::Read(store);
        ASSERT_EQ(ProgressMismatch(stored, stage, rules), "")
            << "stage " << stage << " (layout " << r.layout << ", " << r.endGold << " gold)";
        // The statue only moves on: more bricks of the same statue, a later statue, or round
        // to an earlier one when the series wraps.
        if (stored.statueNum < statue) {
            ++seriesWraps;
        } else {
            ASSERT_TRUE(stored.statueNum > statue || stored.brickNum > bricksTaken)
                << "stage " << stage << ": the statue went back";
        }
        statue = stored.statueNum;
        bricksTaken = stored.brickNum;
        gold += r.endGold;

        // A long run keeps no history.
        session.GetTimeline().Clear();
        game.ForgetRecords();
        // Objects and memory are compared on the next title screen, once it takes touches
        // again (a second after the clear): the last landing effects are gone by then.
        ASSERT_TRUE(session.RunUntil(
            [] {
                const TutorialManager* title = TutorialManager::instance.Get();
                return title && title->IsActiveAndEnabled();
            },
            60 * 5));
        const Sample now{stage, engine::ObjectTable::LiveCount(), ResidentKiB()};
        if (stage == 1) first = now;
        if (stage == std::min(kWarmUp, stages)) warm = now;
        last = now;
    }
    engine::Log::RemoveSink(sink);
    const int64_t frames = game.Runner().FramesRun() - startFrame;
    const double gameSeconds = engine::Time::Now() - startTime;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Print("first (after one stage)", first);
    Print("all layouts in use", warm);
    Print("last", last);
    std::printf(
        "soak: %d stages, %lld frames, %.0f s of game time, %d gold, the statue series "
        "wrapped %d times, in %.1f s (%.0fx real time)\n",
        stages, static_cast<long long>(frames), gameSeconds, gold, seriesWraps, wall,
        gameSeconds / wall);

    EXPECT_EQ(errors.count, 0) << "first errors:\n"
                               << (errors.first.empty() ? "" : errors.first[0]);
    if (stages >= 1000) {
        EXPECT_GE(seriesWraps, 1) << "the statue series never wrapped";
        EXPECT_GT(store.GetInt("FullStatue", 0), 0);
    }
    EXPECT_EQ(last.liveObjects, first.liveObjects) << "live scene objects grew";
#if !defined(__SANITIZE_ADDRESS__)
    // Memory: flat once every layout is in use (a little slack for the allocator's own
    // bookkeeping). AddressSanitizer holds freed blocks back to catch late uses, so there the
    // resident size grows by design; its leak check at exit stands in.
    EXPECT_LE(last.rssKiB - warm.rssKiB, 2048) << "resident memory grew";
#endif
}

}  // namespace
}  // namespace bot_test
