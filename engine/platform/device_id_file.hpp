#pragma once
// The device id kept in a file of the data directory, for every Device whose storage is a
// file system (a desktop's folder, a browser's IndexedDB mounted as one).
//
// The id is made once from 128 random bits and kept in "device-id" (mode 0600); a file that
// does not hold an id is replaced, with a warning, and one open to others is made 0600 again.
// When the file cannot be written the id still holds for this run.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/device.hpp"

namespace engine {

inline constexpr std::string_view kDeviceIdFileName = "device-id";

// The id in `directory` (empty: the data directory), made and saved there when it has none.
std::string LoadOrMakeDeviceId(std::filesystem::path directory);

// What the desktop's and the browser's devices share: the id kept in that file (read or made on
// first use), no advertising id (the query answers at once, inside the call, with an empty id,
// false and "unsupported"), and the package identifier of the config.
class DeviceWithIdFile : public Device {
  public:
    std::string UniqueDeviceId() override;
    void QueryAdvertisingId(AdvertisingIdCallback done) override;
    std::string PackageIdentifier() override;

  protected:
    // `idDirectory` holds the device-id file; empty means the data directory.
    DeviceWithIdFile(Engine& engine, std::filesystem::path idDirectory);

  private:
    Engine& engine_;
    std::filesystem::path idDirectory_;
    std::string id_;
};

}  // namespace engine
