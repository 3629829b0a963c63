// The app's configuration file (desktop-config.json): any bytes load or are refused with a
// warning, and every key of the schema then reads as a value within its rules.

#include <variant>

#include "engine/platform/config.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const auto file = fuzz::WriteScratchFile("config.json", fuzz::AsText(data, size));
    engine::Config config;
    config.Load(file);
    for (const engine::ConfigSetting& setting : engine::Config::Schema()) {
        const std::string key(setting.key);
        if (std::holds_alternative<int>(setting.defaultValue)) {
            const int value = config.GetInt(key);
            fuzz::Check(value >= setting.minimum && value <= setting.maximum,
                        "an int setting is outside its range");
        } else if (std::holds_alternative<double>(setting.defaultValue)) {
            const double value = config.GetDouble(key);
            fuzz::Check(value >= setting.minimum && value <= setting.maximum,
                        "a number setting is outside its range");
        } else if (std::holds_alternative<std::string>(setting.defaultValue)) {
            const std::string value = config.GetString(key);
            fuzz::Check(!setting.isValid || !config.IsFromFile(key) || setting.isValid(value),
                        "a text setting from the file breaks its rule");
        } else {
            (void)config.GetBool(key);
        }
    }
    return 0;
}
