#pragma once
// The headless play session of the app until the renderer exists: the bot plays the stored
// stage (and the ones after it) on the booted game, and the moments of each stage are printed
// as they happen, with their game time:
//
//      12.35 s  run start: stage 1 (layout 0)
//      19.87 s  growth to level 2
//      ...

#include <functional>
#include <iosfwd>
#include <string>

#include "engine/input/headless_runner.hpp"
#include "tools/bot/bot.hpp"
#include "tools/bot/timeline.hpp"

namespace app {

struct PlaySessionOptions {
    int stages = 1;
    // Stop after this much time in the game scene (from its title screen on, the splash not
    // counted) even if stages are left; 0 for no limit.
    double maxSeconds = 0;
    bot::BotOptions bot{};
    // Called after every frame (the splash's too); the session ends early when it returns
    // false. Null: nothing.
    std::function<bool()> afterFrame{};
};

// The bot of the command line: the plain one, the careless one that runs into things, or one
// playing as a player profile (its steering noise drawn from `noiseSeed`).
bot::BotOptions BotOptionsFor(bool careless, const std::string& player, uint64_t noiseSeed);

// Prints the moments recorded since the last flush and forgets them (a long session keeps
// no history); of a stage's bricks only the first and the last are printed.
class TimelinePrinter {
  public:
    TimelinePrinter(bot::Timeline& timeline, std::ostream& out) : timeline_(timeline), out_(out) {}
    void Flush();

  private:
    bot::Timeline& timeline_;
    std::ostream& out_;
};

// A time stamp at the head of a timeline line, right-aligned: "    12.35 s  ".
std::string Stamp(double seconds);

// True once the game scene's title screen is up and waits for its first touch.
bool TitleWaits();

// Runs the booted engine (boot scene first) until `stages` stages are cleared; false when the
// game scene did not come up or a stage could not be cleared.
bool RunPlaySession(engine::HeadlessRunner& runner, const PlaySessionOptions& options,
                    std::ostream& out);

}  // namespace app
