#pragma once
// Records a run as it plays: the pointer's sample of every frame (RecordingPointer sits
// between the Input service and the real source), the focus and the frame time, and every
// `digestEvery` frames the app's digest of the game's state.
//
//   RecordingPointer tap(input.Source());   input.SetSource(&tap);
//   ReplayRecorder recorder(header, digest);
//   ... after each frame:
//   recorder.AfterFrame(frameTime, Time::RealNow(), tap.Last(), input.HasFocus());

#include <functional>
#include <string>
#include <vector>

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

// The digest's values now, in the order of the replay's digest fields.
using DigestFunction = std::function<std::vector<std::string>()>;

class ReplayRecorder {
  public:
    static constexpr int kDigestEvery = 60;

    // `header`: the build, seed, settings and digest field names.
    ReplayRecorder(Replay header, DigestFunction digest)
        : replay_(std::move(header)), digest_(std::move(digest)) {}

    void AfterFrame(float frameTime, double realTime, const PointerSample& pointer, bool focused) {
        replay_.frames.push_back({frameTime, realTime, pointer, focused});
        const auto frames = static_cast<int64_t>(replay_.frames.size());
        if (frames % kDigestEvery == 0) replay_.digests.push_back({frames, digest_()});
    }

    // The game's screen, where it is only known once the first frame has run (a window's).
    void SetScreen(Vec2 screen) { replay_.screen = screen; }
    const Replay& Recorded() const { return replay_; }

  private:
    Replay replay_;
    DigestFunction digest_;
};

}  // namespace engine
