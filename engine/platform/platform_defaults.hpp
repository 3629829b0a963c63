#pragma once
// The platform's own implementations of the platform services, used when nothing else was
// installed with Engine::SetService. desktop_platform.cpp defines these for Linux desktops;
// another platform's build provides its own definitions instead.

#include <memory>

#include "engine/core/engine.hpp"

namespace engine {

class HttpClient;
class Device;

std::unique_ptr<HttpClient> MakePlatformHttpClient(Engine& engine);
std::unique_ptr<Device> MakePlatformDevice(Engine& engine);

}  // namespace engine
