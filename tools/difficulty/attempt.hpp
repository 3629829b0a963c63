#pragma once
// One attempt at a layout by a bot of one player profile, on a fresh install: from the title
// screen's first touch to the end of the run (a fail, or the stage cleared), with what a
// designer asks of it: did it clear, how many followers the ant still had when each size
// level's section ended, how much of the layout's gold it took, and where and by what it died.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/bot/bot.hpp"

namespace difficulty {

struct AttemptSpec {
    int layout = 0;
    bot::PlayerProfile profile = bot::kCarefulPlayer;
    int run = 0;  // which of the runs of this layout and profile: picks the seeds
};

struct Death {
    float roadZ = 0;    // the ant's place along the road (world z)
    std::string actor;  // what felled it: "Walker", "Barrier", "Food Man", ... or "unknown"
};

struct AttemptResult {
    AttemptSpec spec;
    bool cleared = false;
    // Followers shown when the level-1 and level-2 sections ended (the growth out of the
    // level, the end line or the death); -1 for a section never reached.
    int followersLevel1 = -1;
    int followersLevel2 = -1;
    int goldTaken = 0;      // carried over the end line
    int goldAvailable = 0;  // held by the layout's food men at the start
    float roadLength = 0;   // from the ant's start to the end line (world z)
    float startZ = 0;
    std::optional<Death> death;
    // The ant stopped getting on (held by something) for ten seconds: a failure, `death`
    // saying where and at what.
    bool stuck = false;
    int64_t frames = 0;
};

// Plays it; false with `error` when the game cannot be booted or the run never ends.
bool PlayAttempt(const AttemptSpec& spec, AttemptResult& out, std::string& error);

// The seeds of an attempt: the game's shared generator and the bot's own noise.
uint64_t GameSeed(const AttemptSpec& spec);
uint64_t NoiseSeed(const AttemptSpec& spec);

}  // namespace difficulty
