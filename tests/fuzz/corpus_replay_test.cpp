// Replays a fuzz target's corpus (fuzz/corpus/<target>): every file once through the target's
// entry function, in name order. A file that breaks a property aborts the test, naming it on
// stderr first; the corpus keeps each input that once found a fault, so the fault stays fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(BROVIK_FUZZ_CORPUS)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Parameterized by the target's name alone, so that each target's replay has a name of its own
// in the test list ("Fuzz/FuzzCorpusReplay.EveryFileRunsThroughTheTarget/wav").
class FuzzCorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzCorpusReplay, EveryFileRunsThroughTheTarget) {
    const std::vector<std::filesystem::path> files = CorpusFiles();
    ASSERT_FALSE(files.empty()) << "no corpus for " << BROVIK_FUZZ_TARGET << " in "
                                << BROVIK_FUZZ_CORPUS;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::fprintf(stderr, "%s\n", file.filename().c_str());
        // An abort here is the finding: the file name printed above is the input.
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()),
                  0)
            << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzCorpusReplay, ::testing::Values(BROVIK_FUZZ_TARGET),
                         [](const auto& info) { return info.param; });

}  // namespace
