#pragma once
// The content's video clips by name, read when a player first asks for one. The clip "Promo/A"
// is the file videos/Promo/A.vclip under the Resources roots (the content folder). Its length
// also goes to VideoClips, so that a player knows when it ends.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/video/video_clip.hpp"

namespace engine {

class VideoLibrary : public Service {
  public:
    explicit VideoLibrary(Engine& engine) : engine_(engine) {}

    // Where the clip `name` lies among the resources: "videos/<name>.vclip".
    static std::string ResourceName(std::string_view name);

    // The clip, loaded at the first call. Null when the content has no file for it (a clip
    // known by its length alone, or an outside URL: said in an info line) or the file is
    // broken (an error naming the file and the problem); either is said once a name.
    std::shared_ptr<const VideoClip> Find(std::string_view name);

  private:
    Engine& engine_;
    // A name that failed keeps its null entry, so that it is read and reported once.
    std::map<std::string, std::shared_ptr<const VideoClip>, std::less<>> clips_;
};

}  // namespace engine
