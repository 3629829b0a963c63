#pragma once
// What the fuzz targets share: a scratch folder of their own for loaders that read files, a
// quiet log, and a check that stops the run on a broken property (the fuzzer keeps the input).
//
// Each target defines LLVMFuzzerTestOneInput. The fuzz build links it with libFuzzer; the
// normal build links it with tests/fuzz/corpus_replay_test.cpp, which feeds it every file of
// the target's corpus once.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/log/log.hpp"

namespace fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder for this process alone, in memory where the system has a tmpfs for it, emptied of
// what an earlier run left.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error)) {
            base = std::filesystem::temp_directory_path();
        }
        std::filesystem::path made = base / ("brovik-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(made, error);
        std::filesystem::create_directories(made);
        return made;
    }();
    return dir;
}

// Writes `bytes` to `name` in the scratch folder, replacing it, and returns its path.
inline std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path file = ScratchDir() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// Loaders warn about every bad input; printing each would cost more than the loading.
// BROVIK_FUZZ_LOG=1 keeps the log on, to see what a target makes of an input.
inline void QuietLog() {
    static const bool quiet = [] {
        const char* keep = std::getenv("BROVIK_FUZZ_LOG");
        if (!keep || std::string_view(keep) != "1") engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
}

// A property every input must keep. A broken one aborts, so libFuzzer saves the input and
// the replay test fails naming it.
inline void Check(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::abort();
}

}  // namespace fuzz
