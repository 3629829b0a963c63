#pragma once
// Command-line options of the brovik app.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
    std::filesystem::path contentDir = "content";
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
