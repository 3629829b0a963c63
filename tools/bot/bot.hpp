#pragma once
// A headless player. Before every frame it looks at the live game scene (SceneView) and
// decides where its one finger is, as one sample on a scripted pointer: the Input service
// reads that sample like any finger, so the run starts, steers and ends through exactly the
// paths a player's touch takes (the title screen's press in the lower half, the steering
// drags the touch helper listens to, the next button's press and release).
//
//   engine::HeadlessRunner run;            // its ScriptedPointer is the Input's source
//   bot::Bot bot(run.Pointer());
//   for (;;) { bot.BeforeFrame(); run.RunFrames(1); }
//
// Careful play steers toward food of the ant's level (and food men once it is giant) and
// away from obstacles while they can hurt it. Careless play does the opposite while the ant
// is small: it runs into obstacles and food men, so that runs fail. In both, after a fail the
// bot waits for the title screen to come back and starts the stage again; after a clear it
// presses the next button.

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "engine/input/pointer.hpp"
#include "engine/math/types.hpp"
#include "tools/bot/scene_view.hpp"

namespace bot {

enum class Mode { Careful, Careless };

struct BotOptions {
    Mode mode = Mode::Careful;
    // The fastest the finger moves, in pixels per frame (60 at 60 frames a second is a quick
    // swipe of a screen width in a third of a second on a 1080-pixel screen).
    float fingerSpeed = 60;
    // Where the finger goes down to start a run and to steer, as a share of the screen height
    // from the bottom (the title screen takes presses in the lower half only).
    float pressHeight = 0.25f;
    // How far ahead the bot plans, in frames of the ant's run.
    int horizonFrames = 75;
    // It decides where to steer every this many frames (and keeps steering there between).
    int planEvery = 4;
    // A human's reaction: a lane chosen now is steered for this many frames later.
    int reactionFrames = 0;
    // A human's imprecision: each lane chosen is off by up to this share of the road's half
    // width, either way, drawn from the bot's own generator (the game's is not touched).
    float steeringNoise = 0;
    uint64_t noiseSeed = 1;
};

// Players of different skill for measuring how hard the layouts are: how soon they react,
// how precisely they steer and how far ahead they look.
struct PlayerProfile {
    const char* name;
    int reactionFrames;
    float steeringNoise;
    int horizonFrames;
};
inline constexpr PlayerProfile kCarefulPlayer{"careful", 0, 0.0f, 75};
inline constexpr PlayerProfile kAveragePlayer{"average", 12, 0.25f, 45};
inline constexpr PlayerProfile kCarelessPlayer{"careless", 24, 0.6f, 25};
inline constexpr PlayerProfile kPlayerProfiles[] = {kCarefulPlayer, kAveragePlayer,
                                                    kCarelessPlayer};

// The bot's options for a profile; its noise drawn from `seed`.
BotOptions OptionsFor(const PlayerProfile& profile, uint64_t seed);

class Bot {
  public:
    explicit Bot(engine::ScriptedPointer& pointer, BotOptions options = {});

    // Reads the scene and queues the finger's state for the frame about to run: one sample
    // (two for a press and release on a button), and none while the pointer still holds
    // frames queued earlier (by this bot or anyone else).
    void BeforeFrame();

    void SetMode(Mode mode) { options_.mode = mode; }
    Mode GetMode() const { return options_.mode; }
    const BotOptions& Options() const { return options_; }
    const SceneView& View() const { return view_; }

    // What the finger did so far.
    int RunStarts() const { return runStarts_; }
    int NextClicks() const { return nextClicks_; }
    int Regrips() const { return regrips_; }
    // The lateral place the bot steers for (world x), as last planned.
    float TargetX() const { return targetX_; }

  private:
    // One part of the ant (its body, or a row of followers) passing one thing ahead.
    struct Pass {
        bool body = false;
        float enter = 0;  // frames from now
        float mid = 0;
        float exit = 0;
        float xMin = 0;  // the ant's places (world x) for which the part meets the thing
        float xMax = 0;
        float weight = 0;  // how much the meeting counts, by how soon it comes
    };
    // What a thing ahead is to the ant: a value, or a threat; and its passes.
    struct Stake {
        float value = 0;     // once, if any part meets it (the body, for a threat)
        float rowValue = 0;  // a threat: for each row of followers it meets
        bool isThreat = false;
        bool bodyOnly = false;
        size_t firstPass = 0;
        size_t passCount = 0;
        float aims[2] = {0, 0};  // lanes worth trying for it
        int aimCount = 0;
    };

    void Queue(bool pressed, engine::Vec2 at);
    // The finger off the screen where it is (an up frame if it was down).
    void Lift();
    void StartRun();
    void Steer();
    void PressNext();
    engine::Vec2 StartPoint() const;

    // Plans, and steers for the lane chosen a reaction time ago.
    void Decide();
    // The lateral place worth steering for now.
    float Plan();
    // The stakes and passes of the things in view, before the candidate lanes are scored.
    void Prepare();
    // The ant's x frame by frame (into path_) while the finger steers for `target`.
    void Trajectory(float target);
    float XAt(float frames) const;
    // What the road ahead is worth along path_.
    float Score(float candidate) const;

    engine::ScriptedPointer& pointer_;
    BotOptions options_;
    SceneView view_;
    bool down_ = false;
    engine::Vec2 at_{0, 0};
    // The finger lifted to come down again at `at_` (the far side of the screen).
    bool regrip_ = false;
    std::vector<Stake> stakes_;
    std::vector<Pass> passes_;
    int pathFrames_ = 1;
    std::vector<float> candidates_;
    std::vector<float> path_;
    float targetX_ = 0;
    float lastTarget_ = 0;
    // Lanes chosen and the frame from which each is steered for (the reaction delay).
    struct Decision {
        int64_t from = 0;
        float x = 0;
    };
    std::deque<Decision> decisions_;
    std::mt19937_64 noise_;
    int64_t frames_ = 0;
    bool planning_ = true;
    int runStarts_ = 0;
    int nextClicks_ = 0;
    int regrips_ = 0;
};

}  // namespace bot
