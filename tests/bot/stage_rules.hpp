#pragma once
// The stored progress a clear must leave, worked out from the game's rules on their own: the
// stage counters (layouts 0 to 27, then 9 to 27 over and over) and the statue series (bricks
// claimed one per gold piece, statues finished exactly or with gold left over, the king
// bricks joining the first statue at every wrap of the series).

#include <algorithm>
#include <string>
#include <vector>

#include "engine/settings/settings_store.hpp"

namespace bot_test {

// The layout index of stage number `stage` (1-based).
inline int LayoutOf(int stage) {
    return stage <= 28 ? stage - 1 : 9 + (stage - 29) % 19;
}

class StatueRules {
  public:
    // The statues' brick counts at a fresh install, in series order.
    StatueRules(const std::vector<int>& bricks, int kingBricks) : kingBricks_(kingBricks) {
        for (int count : bricks) built_.emplace_back(static_cast<size_t>(count), false);
    }

    // A stage cleared by a giant ant carrying `gold` pieces.
    void Clear(int gold) {
        // What the statue still lacked when the ant became giant, before any claim.
        const int check = Count(statueNum) - brickNum;
        for (int i = 0; i < gold; ++i) Claim();
        perfect = false;
        if (gold <= 0) return;
        if (check < gold) {
            // Finished with gold left over: the finished statue, the one before the current,
            // is cleared away once presented.
            const int finished = statueNum == 0 ? Statues() - 1 : statueNum - 1;
            std::fill(built_[finished].begin(), built_[finished].end(), false);
        } else if (check == gold) {
            perfect = true;
            MoveOn();
        }
    }

    // The gold gauge's percent stored at the clear.
    int LastGoldFill() const {
        if (perfect) return 100;
        return brickNum * 100 / std::max(1, Count(statueNum));
    }

    int Statues() const { return static_cast<int>(built_.size()); }
    int Count(int statue) const { return static_cast<int>(built_[statue].size()); }

    int statueNum = 0;
    int brickNum = 0;
    bool full = false;
    bool perfect = false;  // the last clear finished its statue exactly

  private:
    void Claim() {
        for (;;) {
            std::vector<bool>& statue = built_[statueNum];
            for (int i = brickNum; i < static_cast<int>(statue.size()); ++i) {
                if (!statue[i]) {
                    statue[i] = true;
                    brickNum = i + 1;
                    return;
                }
            }
            MoveOn();
        }
    }

    // To the next statue; after the last, the series wraps (by claims and by a perfect
    // finish alike).
    void MoveOn() {
        if (statueNum == Statues() - 1) {
            // The king bricks become the first statue's last bricks, all free.
            std::vector<bool>& first = built_[0];
            if (!kingJoined_) {
                first.insert(first.end(), static_cast<size_t>(kingBricks_), false);
                kingJoined_ = true;
            } else {
                std::fill(first.end() - kingBricks_, first.end(), false);
            }
            statueNum = 0;
            full = true;
        } else {
            ++statueNum;
        }
        brickNum = 0;
    }

    std::vector<std::vector<bool>> built_;
    int kingBricks_ = 0;
    bool kingJoined_ = false;
};

// The keys a clear stores, as read back from the settings store.
struct StoredProgress {
    int stageLevel = 0;
    int fbStageLevel = 0;
    int statueNum = 0;
    int brickNum = 0;
    int fullStatue = 0;
    int lastGoldFill = 0;

    static StoredProgress Read(const engine::SettingsStore& store) {
        return {store.GetInt("StageLevel", 0), store.GetInt("FBStageLevel", 1),
                store.GetInt("StatueNum", 0),  store.GetInt("BrickNum", 0),
                store.GetInt("FullStatue", 0), store.GetInt("LastGoldFill", 0)};
    }
};

// "" when the stored progress after clearing stage `stage` is what the rules say; else what
// differs.
inline std::string ProgressMismatch(const StoredProgress& got, int stage,
                                    const StatueRules& rules) {
    std::string out;
    auto expect = [&](const char* key, int value, int want) {
        if (value != want) {
            out += std::string(key) + " " + std::to_string(value) + " (want " +
                   std::to_string(want) + ") ";
        }
    };
    expect("StageLevel", got.stageLevel, LayoutOf(stage + 1));
    expect("FBStageLevel", got.fbStageLevel, stage + 1);
    expect("StatueNum", got.statueNum, rules.statueNum);
    expect("BrickNum", got.brickNum, rules.brickNum);
    expect("FullStatue", got.fullStatue, rules.full ? 1 : 0);
    expect("LastGoldFill", got.lastGoldFill, rules.LastGoldFill());
    return out;
}

}  // namespace bot_test
