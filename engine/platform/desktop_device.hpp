#pragma once
// The Device of a Linux desktop.
//
// The device id is made once from 128 random bits and kept in the file "device-id" (mode 0600)
// in the data directory; a file that does not hold an id is replaced, with a warning, and one
// that holds an id but is open to others is made 0600 again. When the
// file cannot be written the id still holds for this run. There is no advertising id: the
// query answers at once, inside the call, with an empty id, false and "unsupported".
// URLs are opened with xdg-open, started without a shell, the URL being its one argument; a
// desktop is neither phone, so it opens web links but no phone store scheme.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/device_id_file.hpp"

namespace engine {

class DesktopDevice final : public DeviceWithIdFile {
  public:
    // `idDirectory` holds the device-id file; empty means the data directory.
    explicit DesktopDevice(Engine& engine, std::filesystem::path idDirectory = {})
        : DeviceWithIdFile(engine, std::move(idDirectory)) {}

    std::string PlatformName() override { return "unknown"; }
    // From LC_ALL, LC_MESSAGES or LANG, read at each call.
    std::string LocaleRegion() override;
    // True once xdg-open has started; it runs on by itself and a failure it reports later
    // is logged as a warning.
    bool OpenUrl(std::string url) override;

    static constexpr std::string_view kIdFileName = kDeviceIdFileName;
};

}  // namespace engine
