// The settings file: any bytes load without a crash, and whatever the store makes of them it
// writes back in a form it reads again without a complaint.

#include <filesystem>

#include "engine/log/log.hpp"
#include "engine/settings/settings_store.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    std::error_code ignored;
    std::filesystem::remove_all(fuzz::ScratchDir() / "settings", ignored);
    std::filesystem::create_directories(fuzz::ScratchDir() / "settings");
    const std::filesystem::path file =
        fuzz::WriteScratchFile("settings/settings.json", fuzz::AsText(data, size));

    engine::SettingsStore store(file);
    store.Load();
    // A change makes the flush write even when the file loaded clean.
    store.SetInt("fuzz.probe", static_cast<int>(size));
    fuzz::Check(store.Flush(), "the store cannot save what it loaded");

    engine::LogCapture log;
    engine::SettingsStore again(file);
    again.Load();
    fuzz::Check(
        log.Count(engine::LogLevel::Warning) == 0 && log.Count(engine::LogLevel::Error) == 0,
        "the store complains about a file it wrote itself");
    fuzz::Check(again.GetInt("fuzz.probe", -1) == static_cast<int>(size),
                "a value flushed is not read back");
    return 0;
}
