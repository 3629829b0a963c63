#pragma once
// The game scene's heaviest moment, as the game benchmarks reach it: the last layout (the most
// food men, golfers and rock pieces) played by the bot until the ant is giant and the food men
// run away from it, then every pool put to work: golf balls in flight, all 30 dead ants shown
// and 20 workers sent to the rock pieces.

#include <string>

#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace bench {

// The last layout has the most food men, golfers and rock pieces.
constexpr int kHeavyLayout = 27;

// What the moment holds, for the counters.
struct HeavyMoment {
    int foodMen = 0;
    int running = 0;
    int workers = 0;
    int deadAnts = 0;
    int balls = 0;
};

// Boots `game` with the stored stage at the heavy layout. False, with the reason, when the
// game scene does not come up.
bool BootAtHeavyLayout(bot::HeadlessGame& game, std::string& error);

// Plays the heavy layout until the ant is giant and the food men run, then puts every pool to
// work. False (with the reason) when the moment cannot be reached.
bool ReachHeavyMoment(bot::HeadlessGame& game, bot::Session& session, HeavyMoment& m,
                      std::string& error);

}  // namespace bench
