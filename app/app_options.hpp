#pragma once
// Command-line options of the brovik app.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The content folder built with the app (scenes built from their sources); a program built
// without it looks in ./content.
#ifdef BROVIK_BUILT_CONTENT_DIR
inline constexpr const char* kDefaultContentDir = BROVIK_BUILT_CONTENT_DIR;
#else
inline constexpr const char* kDefaultContentDir = "content";
#endif

struct AppOptions {
    std::filesystem::path contentDir = kDefaultContentDir;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> configFile;
    double seconds = 10;
    std::optional<uint64_t> seed;
    bool help = false;
    bool verbose = false;
};

// Fills `out`; on a bad argument returns false with `error` naming it.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
const char* UsageText();

}  // namespace app
