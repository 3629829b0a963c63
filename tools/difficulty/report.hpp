#pragma once
// The difficulty report: the attempts summed up per layout and player profile, written as a
// CSV (one row per layout and profile, and one per attempt) and as an HTML page with plots
// drawn as inline SVG: the clear rate per layout and profile, the difficulty curve over the
// layouts in the order they are played (falls in difficulty flagged), and a heat strip of
// the deaths along each layout's road.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/difficulty/attempt.hpp"

namespace difficulty {

// One layout and profile.
struct Summary {
    int layout = 0;
    std::string profile;
    int attempts = 0;
    int clears = 0;
    double followersLevel1 = 0;  // mean over the attempts that reached the section's end
    double followersLevel2 = 0;
    int reachedLevel1 = 0;
    int reachedLevel2 = 0;
    int goldTaken = 0;
    int goldAvailable = 0;
    std::vector<float> deathShares;          // 0 at the start, 1 at the end line
    std::map<std::string, int> deathActors;  // what felled the ant, how often

    double ClearRate() const { return attempts ? static_cast<double>(clears) / attempts : 0; }
};

// Summaries in layout order, profiles in the order first seen.
std::vector<Summary> Summarise(const std::vector<AttemptResult>& attempts);

// The difficulty of a layout: the share of attempts that failed, over every profile.
double Difficulty(const std::vector<Summary>& summaries, int layout);
// Layouts easier than the one played before them, by more than `margin`.
std::vector<int> DifficultyFalls(const std::vector<Summary>& summaries, double margin = 0.05);

// Writes difficulty.csv, attempts.csv and difficulty.html into `dir`; false with `error`
// naming the file that could not be written.
bool WriteReport(const std::filesystem::path& dir, const std::vector<AttemptResult>& attempts,
                 const std::string& title, std::string& error);

}  // namespace difficulty
