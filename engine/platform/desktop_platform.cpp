/*
 * Binds the two platform factories to the libcurl client and the Linux desktop device; each call
 * builds a new object owned by the caller.
 */
#include "engine/platform/curl_http_client.hpp"
#include "engine/platform/desktop_device.hpp"
#include "engine/platform/platform_defaults.hpp"

namespace engine {

std::unique_ptr<HttpClient> MakePlatformHttpClient(Engine& engine) {
    return std::make_unique<CurlHttpClient>(engine);
}

std::unique_ptr<Device> MakePlatformDevice(Engine& engine, std::filesystem::path idDirectory) {
    return std::make_unique<DesktopDevice>(engine, std::move(idDirectory));
}

}  // namespace engine
