#include "engine/platform/web_device.hpp"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

#include "engine/log/log.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {

namespace {

// clang-format off
EM_JS(int, BrovikOpenTab, (const char* url), {
    // noopener: the store page gets no handle on the game's page.
    return window.open(UTF8ToString(url), "_blank", "noopener") != null ||
           document.visibilityState == "hidden";
});
// clang-format on

// The browser's language as a POSIX-like name ("en-GB" -> "en_GB"); the caller frees it.
// clang-format off
EM_JS(char*, BrovikBrowserLocale, (), {
    var name = (navigator.language || "").replace("-", "_");
    var size = lengthBytesUTF8(name) + 1;
    var text = _malloc(size);
    stringToUTF8(name, text, size);
    return text;
});
// clang-format on

}  // namespace

std::string WebDevice::LocaleRegion() {
    std::unique_ptr<char, decltype(&std::free)> locale(BrovikBrowserLocale(), &std::free);
    return RegionFromLocale(locale.get());
}

bool WebDevice::OpenUrl(std::string url) {
    const std::string shown = "'" + EscapeForLog(url) + "'";
    if (const std::string why = WhyUrlCannotBeOpenedOn(url, PlatformName()); !why.empty()) {
        Log::Warning("OpenUrl refused " + shown + ": " + why);
        return false;
    }
    if (!BrovikOpenTab(url.c_str())) {
        Log::Warning("OpenUrl: the browser blocked the new tab for " + shown);
        return false;
    }
    return true;
}

}  // namespace engine
