#pragma once
// Records a run as it plays: the pointer's sample of every frame (RecordingPointer sits
// between the Input service and the real source), the focus (and its changes between frames,
// which FocusChanges counts), the frame time and the screen's size, and every `digestEvery`
// frames the app's digest of the game's state.
//
//   RecordingPointer tap(input.Source());   input.SetSource(&tap);
//   ReplayRecorder recorder(engine, header, digest);
//   ... after each frame:
//   recorder.AfterFrame(frameTime, Time::RealNow(), tap.Last(), input.HasFocus());

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/input/pointer.hpp"
#include "engine/replay/replay_file.hpp"

namespace engine {

// Passes another source's samples on and keeps the last one.
class RecordingPointer : public PointerSource {
  public:
    explicit RecordingPointer(PointerSource& inner) : inner_(inner) {}
    PointerSample Sample() override { return last_ = inner_.Sample(); }
    const PointerSample& Last() const { return last_; }

  private:
    PointerSource& inner_;
    PointerSample last_;
};

// Counts the engine's focus changes, every one the game hears of.
class FocusChanges final : public System {
  public:
    explicit FocusChanges(Engine&) {}
    void OnApplicationFocus(bool) override { ++count_; }
    int64_t Count() const { return count_; }

  private:
    int64_t count_ = 0;
};

// The digest's values now, in the order of the replay's digest fields.
using DigestFunction = std::function<std::vector<std::string>()>;

class ReplayRecorder {
  public:
    static constexpr int kDigestEvery = 60;

    // `header`: the build, seed, settings and digest field names (its screen is the first
    // frame's). The run starts focused, as its playback does.
    ReplayRecorder(Engine& engine, Replay header, DigestFunction digest)
        : replay_(std::move(header)),
          digest_(std::move(digest)),
          input_(engine.GetService<Input>()),
          focusChanges_(engine.GetService<FocusChanges>()),
          countedChanges_(focusChanges_.Count()) {}

    void AfterFrame(float frameTime, double realTime, const PointerSample& pointer, bool focused) {
        // The changes since the last frame beyond the one that `focused` shows come in pairs.
        const int64_t changes = focusChanges_.Count() - countedChanges_;
        countedChanges_ = focusChanges_.Count();
        const int64_t shown = focused != lastFocused_ ? 1 : 0;
        lastFocused_ = focused;
        const int roundTrips = static_cast<int>(std::max<int64_t>(0, (changes - shown) / 2));
        const Vec2 screen = input_.ScreenSize();
        if (replay_.frames.empty()) replay_.screen = screen;
        replay_.frames.push_back({frameTime, realTime, pointer, focused, roundTrips, screen});
        const auto frames = static_cast<int64_t>(replay_.frames.size());
        if (frames % kDigestEvery == 0) replay_.digests.push_back({frames, digest_()});
    }

    const Replay& Recorded() const { return replay_; }

  private:
    Replay replay_;
    DigestFunction digest_;
    const Input& input_;
    const FocusChanges& focusChanges_;
    int64_t countedChanges_ = 0;
    bool lastFocused_ = true;
};

}  // namespace engine
