// apng: makes an animated PNG of PNG frames, e.g. the app's screenshots of a bot run:
//
//   brovik --screenshot shots --at 30,30.1,30.2,... --bot --size 270x480
//   apng --fps 10 --out run.png shots/shot-30.00.png shots/shot-30.10.png ...

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/apng/apng.hpp"

namespace {

const char* const kUsage =
    "usage: apng --out FILE [--fps N] FRAME.png...\n"
    "Makes an animated PNG of the frames in the order given (all of one size), N frames a\n"
    "second (default 10), looping.\n";

bool ReadFile(const std::string& name, std::string& bytes) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
    std::string outFile;
    int fps = 10;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if ((a == "--out" || a == "--fps") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (a == "--out") outFile = value;
            if (a == "--fps" && !(std::istringstream(value) >> fps && fps >= 1 && fps <= 120)) {
                std::cerr << "apng: --fps wants 1 to 120 frames a second, got \"" << value
                          << "\"\n";
                return 2;
            }
            continue;
        }
        if (a.starts_with("--")) {
            std::cerr << "apng: unknown option " << a << "\n" << kUsage;
            return 2;
        }
        names.push_back(a);
    }
    if (outFile.empty() || names.empty()) {
        std::cerr << "apng: --out and at least one frame are needed\n" << kUsage;
        return 2;
    }
    std::vector<std::string> frames(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!ReadFile(names[i], frames[i])) {
            std::cerr << "apng: " << names[i] << ": cannot be read\n";
            return 1;
        }
    }
    std::string animated, error;
    if (!apng::Assemble(frames, names, fps, animated, error)) {
        std::cerr << "apng: " << error << "\n";
        return 1;
    }
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out << animated;
    if (!out.flush()) {
        std::cerr << "apng: " << outFile << ": cannot be written\n";
        return 1;
    }
    std::cout << "apng: " << names.size() << " frames, " << animated.size() << " bytes in "
              << outFile << "\n";
    return 0;
}
