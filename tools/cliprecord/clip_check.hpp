#pragma once
// The content's video clips checked the way the game loads them: every clip file under
// <content>/videos loads whole (its index matches the file and every frame decodes to the
// clip's size), and every entry of the cross-promotion list ("VideoList") names a clip the
// content has.

#include <filesystem>
#include <string>
#include <vector>

namespace cliprecord {

struct CheckedClip {
    std::string name;  // as players name it: "CrossPromo/Meadow"
    int width = 0;
    int height = 0;
    int fps = 0;
    int frames = 0;
    size_t bytes = 0;
};

struct ClipCheck {
    std::vector<CheckedClip> clips;     // in name order
    std::vector<std::string> problems;  // each naming the file and what is wrong
};

ClipCheck CheckContentClips(const std::filesystem::path& contentDir);

}  // namespace cliprecord
