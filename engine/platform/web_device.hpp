#pragma once
// The Device of a web page.
//
// The device id is kept as on a desktop, in the "device-id" file of the data directory, which
// the web app keeps in the browser's IndexedDB (device_id_file.hpp); clearing the site's data
// makes a new installation. There is no advertising id. URLs open in a new tab (a store link
// is an https page there; the phone store schemes are not opened). The locale region comes
// from the browser's language ("en-GB" -> "GB").

#include <filesystem>
#include <string>

#include "engine/platform/device_id_file.hpp"

namespace engine {

class WebDevice final : public DeviceWithIdFile {
  public:
    explicit WebDevice(Engine& engine, std::filesystem::path idDirectory = {})
        : DeviceWithIdFile(engine, std::move(idDirectory)) {}

    std::string PlatformName() override { return "unknown"; }
    std::string LocaleRegion() override;
    // False, with a warning, when the URL is refused or the browser blocks the new tab.
    bool OpenUrl(std::string url) override;
};

}  // namespace engine
