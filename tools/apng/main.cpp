// apng: makes an animated PNG of PNG frames, e.g. the app's screenshots of a bot run:
//
//   brovik --screenshot shots --at 30,30.1,30.2,... --bot --size 270x480
//   apng --fps 10 --out run.png shots/shot-30.00.png shots/shot-30.10.png ...

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/atlas_image.hpp"
#include "tools/apng/apng.hpp"

namespace {

const char* const kUsage =
    "usage: apng --out FILE [--fps N] [--indexed] FRAME.png...\n"
    "Makes an animated PNG of the frames in the order given (all of one size), N frames a\n"
    "second (default 10), looping. --indexed draws them in the 256 colours they use most\n"
    "(a fraction of the size where a texture's grain fills the picture).\n";

// A file that cannot be opened leaves the stream failed and gives false; an empty file gives true
// with empty bytes.
bool ReadFile(const std::string& name, std::string& bytes) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return static_cast<bool>(in) || in.eof();
}

// Holds all the files in memory at once and stops at the first that cannot be read. The names go
// along so that later errors can say which file is at fault.
bool AssembleAsTheyAre(const std::vector<std::string>& names, int fps, std::string& out,
                       std::string& error) {
    std::vector<std::string> frames(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!ReadFile(names[i], frames[i])) {
            error = names[i] + ": cannot be read";
            return false;
        }
    }
    return apng::Assemble(frames, names, fps, out, error);
}

bool AssembleIndexed(const std::vector<std::string>& names, int fps, std::string& out,
                     std::string& error) {
    std::vector<apng::RgbFrame> frames;
    for (const std::string& name : names) {
        engine::AtlasImage image;
        // The 3 matches the three bytes a pixel that apng::AssembleIndexed checks for. A loading
        // error is passed on as it is, while a size error found later counts frames from 1 instead
        // of naming the file.
        if (!engine::LoadAtlasImage(name, 3, image, error)) return false;
        frames.push_back({image.width, image.height, std::move(image.pixels)});
    }
    return apng::AssembleIndexed(frames, fps, out, error);
}

}  // namespace

// Exit status 0 is success or --help, 1 a failure to read, assemble or write, and 2 wrong
// arguments.
int main(int argc, char** argv) {
    std::string outFile;
    int fps = 10;
    bool indexed = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // An option given last, with no value after it, falls through to the unknown option
        // message below.
        if ((a == "--out" || a == "--fps") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (a == "--out") outFile = value;
            // The upper bound keeps the rate within the 16-bit delay field, and the lower one
            // keeps its denominator from being zero.
            if (a == "--fps" && !(std::istringstream(value) >> fps && fps >= 1 && fps <= 120)) {
                std::cerr << "apng: --fps wants 1 to 120 frames a second, got \"" << value
                          << "\"\n";
                return 2;
            }
            continue;
        }
        if (a == "--indexed") {
            indexed = true;
            continue;
        }
        if (a.starts_with("--")) {
            std::cerr << "apng: unknown option " << a << "\n" << kUsage;
            return 2;
        }
        // Anything else is a frame, played in the order given; options may stand between frames.
        names.push_back(a);
    }
    if (outFile.empty() || names.empty()) {
        std::cerr << "apng: --out and at least one frame are needed\n" << kUsage;
        return 2;
    }
    // The output file is opened only after assembly succeeds, so a bad frame leaves an existing
    // file untouched.
    std::string animated, error;
    if (!(indexed ? AssembleIndexed(names, fps, animated, error)
                  : AssembleAsTheyAre(names, fps, animated, error))) {
        std::cerr << "apng: " << error << "\n";
        return 1;
    }
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out << animated;
    // Flushing first brings out errors in bytes still buffered, such as on a full disk; a failed
    // open is caught here too.
    if (!out.flush()) {
        std::cerr << "apng: " << outFile << ": cannot be written\n";
        return 1;
    }
    std::cout << "apng: " << names.size() << " frames, " << animated.size() << " bytes in "
              << outFile << "\n";
    return 0;
}
