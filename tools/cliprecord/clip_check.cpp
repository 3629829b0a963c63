/*
 * Gathers the content's clips and everything wrong with them into one ClipCheck. A pass over the
 * files on disk comes first, then a pass that loads the promotion list in a temporary engine and
 * looks up each clip it names. Both append to the same problems list and carry on after a bad
 * item, so one run reports as much as it can.
 */
#include "tools/cliprecord/clip_check.hpp"

#include <algorithm>

#include "engine/bootstrap/engine_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resources.hpp"
#include "engine/settings/utf8.hpp"
#include "engine/video/video_clip.hpp"
#include "engine/video/video_library.hpp"
#include "publisher/crosspromo/cp_video_list.hpp"
#include "publisher/crosspromo/crosspromo_types.hpp"

namespace cliprecord {
namespace {

// Compared exactly, dot and letter case included, so "a.VCLIP" is passed over without a problem.
constexpr const char* kClipExtension = ".vclip";

void CheckFiles(const std::filesystem::path& videos, ClipCheck& out) {
    std::error_code error;
    if (!std::filesystem::is_directory(videos, error)) {
        out.problems.push_back(engine::QuotedPath(videos) + ": no clips folder");
        return;
    }
    // The error_code overloads end the walk on a folder that can't be read instead of throwing;
    // the clips found before that are kept.
    for (auto it = std::filesystem::recursive_directory_iterator(videos, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& file = it->path();
        if (!it->is_regular_file() || file.extension() != kClipExtension) continue;
        engine::VideoClip clip;
        std::string problem;
        if (!engine::LoadVideoClip(file, clip, problem)) {
            out.problems.push_back(problem);
            continue;
        }
        // The name is the path below the videos folder without its extension, with forward slashes
        // on every platform: videos/CrossPromo/Meadow.vclip becomes "CrossPromo/Meadow".
        std::filesystem::path name = file.lexically_relative(videos);
        name.replace_extension();
        out.clips.push_back({name.generic_string(), clip.width, clip.height, clip.fps,
                             clip.FrameCount(), clip.bytes.size()});
    }
    if (error) out.problems.push_back(engine::QuotedPath(videos) + ": " + error.message());
    // Directory order is unspecified, so sorting keeps the report the same from run to run.
    std::sort(out.clips.begin(), out.clips.end(),
              [](const CheckedClip& a, const CheckedClip& b) { return a.name < b.name; });
}

// The list as the button loads it, in an engine of its own; its warnings are problems too.
void CheckVideoList(const std::filesystem::path& contentDir, ClipCheck& out) {
    engine::RegisterEngineTypes();
    Kestavo::RegisterCrossPromoTypes();
    // Declared before the engine so that it is already capturing while the engine starts and
    // outlives it.
    engine::LogCapture log;
    engine::Engine e;
    e.GetService<engine::Resources>().AddRoot(contentDir);
    const auto list =
        e.GetService<engine::Resources>().LoadAsset<Kestavo::CPVideoList>("VideoList");
    if (list) {
        for (const Kestavo::VideoAndUrl& entry : list->list) {
            if (entry.videoClip.empty()) {
                out.problems.push_back("VideoList: entry \"" + engine::EscapeForLog(entry.name) +
                                       "\" has no videoClip");
            } else if (!e.GetService<engine::VideoLibrary>().Find(entry.videoClip)) {
                out.problems.push_back("VideoList: entry \"" + engine::EscapeForLog(entry.name) +
                                       "\" plays \"" + engine::EscapeForLog(entry.videoClip) +
                                       "\", which the content lacks as " +
                                       engine::VideoLibrary::ResourceName(entry.videoClip));
            }
        }
    }
    // Read last, so that messages from the load and the lookups above are included.
    for (const engine::LogLine& line : log.Lines()) {
        if (line.level != engine::LogLevel::Info) out.problems.push_back(line.text);
    }
}

}  // namespace

ClipCheck CheckContentClips(const std::filesystem::path& contentDir) {
    ClipCheck out;
    CheckFiles(contentDir / "videos", out);
    CheckVideoList(contentDir, out);
    return out;
}

}  // namespace cliprecord
