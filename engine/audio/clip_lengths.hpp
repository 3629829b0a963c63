#pragma once
// How long each named clip runs, as far as the content tells. Players use it to know when a
// clip that is not looping has ended; a clip of unknown length plays until stopped.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"

namespace engine {

class ClipLengths : public Service {
  public:
    // A negative or non-finite length is refused with a warning; the old entry, if any, stays.
    void SetLength(std::string_view clip, double seconds);
    std::optional<double> Length(std::string_view clip) const;
    void Forget(std::string_view clip);

  protected:
    // `kind` ("audio clip", "video clip") is what warnings call an entry.
    explicit ClipLengths(std::string kind) : kind_(std::move(kind)) {}

  private:
    std::string kind_;
    std::map<std::string, double, std::less<>> lengths_;
};

class AudioClips final : public ClipLengths {
  public:
    AudioClips() : ClipLengths("audio clip") {}
    explicit AudioClips(Engine&) : AudioClips() {}
};

class VideoClips final : public ClipLengths {
  public:
    VideoClips() : ClipLengths("video clip") {}
    explicit VideoClips(Engine&) : VideoClips() {}
};

}  // namespace engine
