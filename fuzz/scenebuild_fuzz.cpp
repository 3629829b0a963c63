// The game scene's source format, through the content tool's public entry point: the input is
// the main source file, beside a copy of the real sources it may name (kinds, layouts,
// templates, statues). Any input builds or is refused with problems that name a file; none
// crashes the tool or runs away with its memory.

#include <filesystem>

#include "fuzz/fuzz_support.hpp"
#include "tools/scenebuild/build.hpp"

#ifndef BROVIK_FUZZ_SOURCE_DIR
#error "BROVIK_FUZZ_SOURCE_DIR names the repository, whose content/source the target copies"
#endif

namespace {

// content/source/game copied once into the scratch folder; the input goes in beside it.
const std::filesystem::path& ContentCopy() {
    static const std::filesystem::path dir = [] {
        fuzz::QuietLog();
        const std::filesystem::path copy = fuzz::ScratchDir() / "content";
        std::filesystem::create_directories(copy / "source");
        std::filesystem::copy(std::filesystem::path(BROVIK_FUZZ_SOURCE_DIR) / "content/source/game",
                              copy / "source/game", std::filesystem::copy_options::recursive);
        return copy;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path content = ContentCopy();
    fuzz::WriteScratchFile("content/source/game/fuzz_main.json", fuzz::AsText(data, size));
    scenebuild::BuildOptions options;
    options.contentDir = content;
    options.mainFile = "source/game/fuzz_main.json";
    const scenebuild::BuildResult result = scenebuild::BuildGameScene(options);
    fuzz::Check(result.ok == (result.problemCount == 0),
                "a build result and its problems disagree");
    fuzz::Check(result.ok || !result.problems.empty(), "a failed build names no problem");
    return 0;
}
