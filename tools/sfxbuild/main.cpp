// sfxbuild: builds the game's sound files from their readable sources at build time.
//
//   sfxbuild --sources content/source/sounds --out build/dev/content/sounds [--report]
//
// Prints every problem (source file, field, value) and exits 1 when there is any, so that the
// build stops; writes the sounds only when there is none.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/tool_args.hpp"
#include "tools/sfxbuild/build.hpp"

namespace {

const char* kUsage =
    "usage: sfxbuild --sources DIR [--out DIR] [--report]\n"
    "  --sources DIR  the sound sources, one JSON file a clip\n"
    "  --out DIR      where the WAV files and sounds.json go (default: only check)\n"
    "  --report       print each sound's clip, length and peak\n";

}  // namespace

int main(int argc, char** argv) {
    tools::ToolArgs args;
    if (const auto status = tools::ExitStatusOf(tools::ParseToolArgs(
            argc, argv, "sfxbuild", kUsage, {"--sources", "--out"}, {"--report"}, args)))
        return *status;
    sfxbuild::BuildOptions options;
    options.sources = args.Value("--sources");
    options.out = args.Value("--out");
    const bool report = args.Flag("--report");
    if (options.sources.empty()) {
        std::cerr << "sfxbuild: --sources is required\n" << kUsage;
        return 2;
    }
    const sfxbuild::BuildResult result = sfxbuild::BuildSounds(options);
    for (const std::string& problem : result.problems) std::cerr << "error: " << problem << "\n";
    if (!result.ok) {
        std::cerr << "sfxbuild: the sounds were not built (" << result.problems.size() << " problem"
                  << (result.problems.size() == 1 ? "" : "s") << ")\n";
        return 1;
    }
    if (report) {
        for (const sfxbuild::BuiltSound& s : result.sounds) {
            std::printf("%-20s %-28s %6.3f s  peak %.3f\n", s.clip.c_str(), s.file.c_str(),
                        s.seconds, s.peak);
        }
    }
    return 0;
}
