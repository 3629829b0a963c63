/*
 * Finds or installs the engine's Device and holds the text rules that devices share: what counts
 * as a device id, and how a locale name yields a region. The locale functions work as a pair, one
 * picking the environment variable and the other parsing its value.
 */
#include "engine/platform/device.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/platform/platform_defaults.hpp"

namespace engine {
namespace {

// The cast matters: a negative char passed to isalpha is undefined behaviour.
bool IsAsciiLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsAsciiDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

Device& Device::Get(Engine& engine) {
    if (Device* installed = engine.FindService<Device>()) return *installed;
    return engine.SetService<Device>(MakePlatformDevice(engine));
}

bool IsDeviceId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return IsAsciiDigit(c) || (c >= 'a' && c <= 'f');
           });
}

std::string RegionFromLocale(std::string_view locale) {
    // Encoding and modifier go first, so "sr_RS@latin" becomes "sr_RS" and splits into "sr" and
    // "RS". In "zh_Hant_TW" the region part is "Hant_TW", neither two letters nor three digits, so
    // the result is "".
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t separator = locale.find_first_of("_-");
    if (separator == std::string_view::npos || separator == 0) return "";
    const std::string_view language = locale.substr(0, separator);
    const std::string_view region = locale.substr(separator + 1);
    if (!std::all_of(language.begin(), language.end(), IsAsciiLetter) || language.size() < 2 ||
        language.size() > 3) {
        return "";
    }
    const bool letters =
        region.size() == 2 && std::all_of(region.begin(), region.end(), IsAsciiLetter);
    const bool digits =
        region.size() == 3 && std::all_of(region.begin(), region.end(), IsAsciiDigit);
    if (!letters && !digits) return "";
    std::string out(region);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string MessagesLocaleFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset and the next name is tried.
        if (value && *value) return value;
    }
    return "";
}

}  // namespace engine
