// modelbuild: the game's models from content/source/models into the built content.
//
//   modelbuild --sources content/source/models --out build/dev/content/models
//              [--glb-out build/dev/models-glb] [--preview sheet.png] [--report]

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/common/tool_args.hpp"
#include "tools/modelbuild/build.hpp"
#include "tools/modelbuild/preview.hpp"

namespace {

// Runs one build from the command line: the options are parsed, the models built in memory, the
// files written, and then a table and a contact sheet are made if asked for. Errors from building
// or writing are printed in full and end the run with status 1, so WriteModels is not reached
// after a failed build. Missing directories end it with 2.
const char* kUsage =
    "usage: modelbuild --sources DIR --out DIR [--glb-out DIR] [--preview FILE.png] [--report]\n";

}  // namespace

int main(int argc, char** argv) {
    tools::ToolArgs args;
    // Options that take a value and plain flags are passed as separate lists. A status is present
    // only when the run has to end here, and it is then returned unchanged.
    if (const auto status = tools::ExitStatusOf(tools::ParseToolArgs(
            argc, argv, "modelbuild", kUsage, {"--sources", "--out", "--glb-out", "--preview"},
            {"--report"}, args)))
        return *status;
    modelbuild::BuildOptions options;
    options.sources = args.Value("--sources");
    options.outDir = args.Value("--out");
    options.glbDir = args.Value("--glb-out");
    const std::filesystem::path preview = args.Value("--preview");
    const bool report = args.Flag("--report");
    if (options.sources.empty() || options.outDir.empty()) {
        std::cerr << "modelbuild: --sources and --out are required\n";
        return 2;
    }
    modelbuild::BuildResult built = modelbuild::BuildModels(options);
    for (const std::string& error : built.errors) std::cerr << "modelbuild: " << error << "\n";
    if (!built.errors.empty()) return 1;
    const std::vector<std::string> problems = modelbuild::WriteModels(options, built);
    for (const std::string& error : problems) std::cerr << "modelbuild: " << error << "\n";
    if (!problems.empty()) return 1;
    if (report) {
        for (const modelbuild::BuiltModel& m : built.models) {
            const engine::Vec3 size = m.mesh.Bounds().Size();
            std::printf(
                "%-16s %5zu vertices %5zu triangles %2zu slots %2zu joints %zu clips %6zu bytes  "
                "%.3f x %.3f x %.3f\n",
                m.name.c_str(), m.mesh.positions.size(), m.mesh.TriangleCount(),
                m.mesh.slots.size(), m.mesh.skeleton.size(), m.mesh.clips.size(), m.fileBytes,
                size.x, size.y, size.z);
        }
    }
    // The sheet comes after writing, so a failure here returns 1 although the models have already
    // been written.
    if (!preview.empty() &&
        !modelbuild::WritePng(modelbuild::ContactSheet(built.models), preview)) {
        std::cerr << "modelbuild: " << preview.string() << ": cannot be written\n";
        return 1;
    }
    return 0;
}
