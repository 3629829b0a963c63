#pragma once
// The moments of a played stage, as the live scene shows them: watched after every frame
// (Observe), each moment recorded once with its frame and game time.
//
//   Timeline timeline;
//   ... run a frame ...; timeline.Observe();
//   for (const Moment& m : timeline.Moments()) std::cout << Describe(m) << "\n";

#include <cstdint>
#include <string>
#include <vector>

namespace bot {

enum class MomentKind {
    GameScene,       // the game scene is up (value: live scene objects and components)
    RunStart,        // the title screen took the first touch
    Growth,          // the ant grew (value: its new size level)
    Gold,            // a food man's gold was taken (value: pieces, total: carried now)
    Fever,           // fever started
    Fail,            // the ant died (value: its size level)
    Retry,           // the title screen is back after a fail
    EndLine,         // the end line was crossed (value: size level, total: gold carried)
    BrickStacked,    // a gold piece landed on the statue (value: landed so far, total: to land)
    StatueComplete,  // a statue was finished and is being presented (value: its index)
    Cleared,         // the stage counters moved on (value: next stage number, total: its layout)
    NextStage,       // the next stage's title screen is up
};

struct Moment {
    MomentKind kind = MomentKind::GameScene;
    int64_t frame = 0;
    double time = 0;  // seconds of game time since start-up
    int stage = 0;    // the stage number shown (FBStageLevel) when it happened
    int layout = 0;   // the layout index (StageLevel) when it happened
    int value = 0;
    int total = 0;
    // Cleared: the statue being built and how complete it is now, in percent.
    int statue = 0;
    int percent = 0;
};

// One line of text, without the time stamp: "run start", "growth to level 2", ...
std::string Describe(const Moment& moment);

class Timeline {
  public:
    // Looks at the scene once; call after every frame.
    void Observe();

    const std::vector<Moment>& Moments() const { return moments_; }
    // How many moments are recorded (a printer remembers how far it has printed).
    size_t Size() const { return moments_.size(); }
    void Clear() { moments_.clear(); }
    // Keeps no more than the last `count` moments (a long soak need not keep them all).
    void KeepAtMost(size_t count);

  private:
    void Add(MomentKind kind, int value = 0, int total = 0);

    std::vector<Moment> moments_;
    bool sceneSeen_ = false;
    bool enabled_ = false;
    bool live_ = true;
    bool ended_ = false;
    bool fever_ = false;
    bool titleShown_ = true;
    bool completion_ = false;
    bool cleared_ = false;
    int level_ = 1;
    int gold_ = 0;
    int landed_ = 0;
    int endGold_ = 0;
    int stage_ = 0;
    int layout_ = 0;
};

}  // namespace bot
