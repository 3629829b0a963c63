// clipcheck: checks the built content's video clips at build time (see clip_check.hpp).
//
//   clipcheck --content build/dev/content [--stamp FILE] [--report]
//
// Prints every problem and exits 1 when there is any, so that the build stops; otherwise
// touches the stamp file the build tracks.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/cliprecord/clip_check.hpp"
#include "tools/common/tool_args.hpp"

namespace {

const char* kUsage =
    "usage: clipcheck --content DIR [--stamp FILE] [--report]\n"
    "  --content DIR  the built content folder (videos/ and VideoList.json)\n"
    "  --stamp FILE   written when every clip is whole\n"
    "  --report       print each clip's size, frame rate, frames and bytes\n";

}  // namespace

int main(int argc, char** argv) {
    tools::ToolArgs args;
    if (const auto status = tools::ExitStatusOf(tools::ParseToolArgs(
            argc, argv, "clipcheck", kUsage, {"--content", "--stamp"}, {"--report"}, args)))
        return *status;
    if (args.Value("--content").empty()) {
        std::cerr << "clipcheck: --content is required\n" << kUsage;
        return 2;
    }
    const cliprecord::ClipCheck check = cliprecord::CheckContentClips(args.Value("--content"));
    for (const std::string& problem : check.problems) std::cerr << "error: " << problem << "\n";
    if (!check.problems.empty()) {
        std::cerr << "clipcheck: the content's video clips are not whole (" << check.problems.size()
                  << " problem" << (check.problems.size() == 1 ? "" : "s") << ")\n";
        return 1;
    }
    if (args.Flag("--report")) {
        for (const cliprecord::CheckedClip& c : check.clips) {
            std::printf("%-24s %dx%d  %2d fps  %3d frames  %7zu bytes\n", c.name.c_str(), c.width,
                        c.height, c.fps, c.frames, c.bytes);
        }
    }
    if (const std::string stamp = args.Value("--stamp"); !stamp.empty()) {
        std::ofstream(stamp) << check.clips.size() << " clips checked\n";
    }
    return 0;
}
