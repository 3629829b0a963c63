/*
 * Supplies the platform factories with the browser's HTTP client and device, each made for the
 * given engine and owned by the caller.
 */
#include "engine/platform/platform_defaults.hpp"
#include "engine/platform/web_device.hpp"
#include "engine/platform/web_http_client.hpp"

namespace engine {

std::unique_ptr<HttpClient> MakePlatformHttpClient(Engine& engine) {
    return std::make_unique<WebHttpClient>(engine);
}

std::unique_ptr<Device> MakePlatformDevice(Engine& engine, std::filesystem::path idDirectory) {
    return std::make_unique<WebDevice>(engine, std::move(idDirectory));
}

}  // namespace engine
