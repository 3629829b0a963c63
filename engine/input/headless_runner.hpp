#pragma once
// Runs the engine without a window: fixed frame times, a scripted pointer, scripted focus
// changes and a quit moment at the end. Two runs given the same script see the same frames,
// times and input, frame for frame.
//
//   HeadlessRunner run;
//   run.Boot();                                   // start-up hooks, then scene 0
//   run.Pointer().Press({540, 960});
//   run.Pointer().Release();
//   run.RunFrames(2);
//   bool won = run.RunUntil([&] { return game.Won(); }, 600);
//   run.Finish();                                 // or let the destructor do it
//
// Focus changes happen between frames, as on a device: a change scheduled for frame N is
// delivered just before frame N runs (frame numbers as Time::FrameCount() reads during that
// frame). Frames keep running while focus is lost; pausing is the game's decision.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/input/pointer.hpp"

namespace engine {

struct HeadlessOptions {
    float frameTime = 1.0f / 60.0f;
    float screenWidth = 1080;
    float screenHeight = 1920;
};

class HeadlessRunner {
  public:
    // Makes and owns an engine of its own.
    explicit HeadlessRunner(HeadlessOptions options = {});
    // Drives an engine made elsewhere, which must outlive the runner. Its real clock is set
    // back to the sum of frame times so that the run stays deterministic.
    explicit HeadlessRunner(Engine& engine, HeadlessOptions options = {});
    // Delivers the quit moment if Finish has not, then gives the engine's Input its built-in
    // source back (and frees the engine, if it is the runner's own).
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    Engine& GetEngine() { return *engine_; }
    Input& GetInput() { return engine_->GetService<Input>(); }
    ScriptedPointer& Pointer() { return pointer_; }
    float FrameTime() const { return options_.frameTime; }
    int64_t FramesRun() const { return framesRun_; }

    // Runs the start-up hooks not yet run in this process, then loads scene 0 if the engine
    // has a scene list. False when scene 0 fails to build.
    bool Boot();

    void RunFrames(int count);
    // One frame of `frameTime` seconds instead of the runner's own (a window's frames, played
    // back from a replay).
    void RunFrameOf(float frameTime);
    // The smallest whole number of frames that covers `seconds`.
    void RunSeconds(double seconds);
    // Runs frames until `holds` is true, checking before the first frame and after each one;
    // at most `maxFrames` frames. Returns whether it held.
    bool RunUntil(const std::function<bool()>& holds, int maxFrames);

    // Focus is lost before the next frame and comes back before the frame `frames` later,
    // so exactly `frames` frames run without it.
    void LoseFocusFor(int frames);
    void ScheduleFocus(int64_t beforeFrame, bool focused);

    // The quit moment (Engine::SendQuit); only the first call delivers it.
    void Finish();
    bool Finished() const { return finished_; }

  private:
    struct FocusChange {
        int64_t beforeFrame;
        bool focused;
    };

    void Install();
    void StepOnce();
    void DeliverFocusChanges(int64_t frame);

    HeadlessOptions options_;
    std::unique_ptr<Engine> owned_;
    Engine* engine_ = nullptr;
    ScriptedPointer pointer_;
    std::vector<FocusChange> focusChanges_;
    int64_t framesRun_ = 0;
    bool finished_ = false;
};

}  // namespace engine
