// scenebuild: builds the game scene file from its sources at build time.
//
//   scenebuild --content content --out build/dev/content/scenes/game.json
//              [--main source/game/game.json]
//              [--models build/dev/content/models --pending-models FILE]
//
// Prints every problem (source file, item, what is wrong) and exits 1 when there is any, so
// that the build stops; writes the scene only when there is none.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "tools/common/tool_args.hpp"
#include "tools/scenebuild/build.hpp"

namespace {

const char* kUsage =
    "usage: scenebuild --content DIR [--main FILE] [--out FILE] [--report]\n"
    "                  [--models DIR --pending-models FILE]\n"
    "  --content DIR  the content folder; every source path stays inside it\n"
    "  --main FILE    the scene's main source, inside DIR (default source/game/game.json)\n"
    "  --out FILE     the scene file to write, with its binary form beside it (FILE with\n"
    "                 .bscene for .json); default: only check the sources\n"
    "  --report       print each layout's food, gold and difficulty\n"
    "  --models DIR   the built models (DIR/index.txt): every mesh the scene draws needs one\n"
    "  --pending-models FILE  meshes still to be modelled, one a line, allowed without one\n";

}  // namespace

int main(int argc, char** argv) {
    tools::ToolArgs args;
    if (const auto status = tools::ExitStatusOf(tools::ParseToolArgs(
            argc, argv, "scenebuild", kUsage,
            {"--content", "--main", "--out", "--models", "--pending-models"}, {"--report"}, args)))
        return *status;
    scenebuild::BuildOptions options;
    options.contentDir = args.Value("--content");
    if (args.values.contains("--main")) options.mainFile = args.Value("--main");
    options.outFile = args.Value("--out");
    if (args.values.contains("--models") != args.values.contains("--pending-models")) {
        std::cerr << "scenebuild: --models and --pending-models go together\n" << kUsage;
        return 2;
    }
    if (args.values.contains("--models")) {
        options.modelIndex = std::filesystem::path(args.Value("--models")) / "index.txt";
        options.pendingModels = args.Value("--pending-models");
    }
    const bool report = args.Flag("--report");
    if (options.contentDir.empty()) {
        std::cerr << "scenebuild: --content is required\n" << kUsage;
        return 2;
    }
    // The loader's own error lines would repeat what the report below says with its source.
    engine::Log::SetStderrEnabled(false);
    scenebuild::BuildResult result;
    // BuildGameScene reports what stops it as a problem; this is for what escapes even that.
    const std::string scene = (options.contentDir / options.mainFile).generic_string();
    try {
        result = scenebuild::BuildGameScene(options);
    } catch (const std::exception& e) {
        std::cerr << "error: " << scene << ": the build stopped: " << e.what() << "\n"
                  << "scenebuild: the game scene was not built\n";
        return 1;
    } catch (...) {
        std::cerr << "error: " << scene << ": the build stopped on an unknown error\n"
                  << "scenebuild: the game scene was not built\n";
        return 1;
    }
    if (report) {
        for (const std::string& line : result.report) std::cout << line << "\n";
    }
    for (const std::string& problem : result.problems) std::cerr << "error: " << problem << "\n";
    if (!result.ok) {
        std::cerr << "scenebuild: the game scene was not built (" << result.problemCount
                  << " problem" << (result.problemCount == 1 ? "" : "s") << ")\n";
        return 1;
    }
    return 0;
}
