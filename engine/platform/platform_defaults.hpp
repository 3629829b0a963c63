#pragma once
// The platform's own implementations of the platform services, used when nothing else was
// installed with Engine::SetService. desktop_platform.cpp defines these for Linux desktops;
// another platform's build provides its own definitions instead (web_platform.cpp for browsers).

#include <filesystem>
#include <memory>

#include "engine/core/engine.hpp"

namespace engine {

class HttpClient;
class Device;

std::unique_ptr<HttpClient> MakePlatformHttpClient(Engine& engine);
// `idDirectory` keeps the device id where the platform keeps it in files; empty: the data
// directory.
std::unique_ptr<Device> MakePlatformDevice(Engine& engine, std::filesystem::path idDirectory = {});

}  // namespace engine
