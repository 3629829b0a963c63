/*
 * Turns a clip name into a loaded clip, at most once a name. Find answers from its map when it
 * can; otherwise it locates the file, loads and checks it, passes its length to VideoClips and
 * keeps the shared result.
 */
#include "engine/video/video_library.hpp"

#include "engine/audio/clip_lengths.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resources.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {

std::string VideoLibrary::ResourceName(std::string_view name) {
    return "videos/" + std::string(name) + ".vclip";
}

std::shared_ptr<const VideoClip> VideoLibrary::Find(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    // Inserted as null before anything can fail, so each early return leaves the failure
    // remembered.
    std::shared_ptr<const VideoClip>& entry = clips_[std::string(name)];
    const std::string resource = ResourceName(name);
    const std::optional<std::filesystem::path> file =
        engine_.GetService<Resources>().Locate(resource);
    if (!file) {
        Log::Info("video clip \"" + EscapeForLog(name, 200) + "\": the content has no " +
                  EscapeForLog(resource, 200) + "; it plays without pictures");
        return nullptr;
    }
    auto clip = std::make_shared<VideoClip>();
    std::string error;
    if (!LoadVideoClip(*file, *clip, error)) {
        Log::Error("video clip \"" + EscapeForLog(name, 200) + "\": " + error +
                   "; it plays without pictures");
        return nullptr;
    }
    // Only a clip that loaded sets a length: 48 frames at 24 a second give 2.0.
    engine_.GetService<VideoClips>().SetLength(name, clip->Seconds());
    entry = std::move(clip);
    return entry;
}

}  // namespace engine
