#pragma once
// Installs this machine's implementation of every platform service into an engine: HTTP and
// the device are the platform's own (libcurl and xdg-open on a desktop, fetch and a new tab in
// a browser); the phone SDKs get their desktop stand-ins (a local test ad network, analytics
// and notifications kept in files of the data directory, ...), configured from the config file.

#include <filesystem>

namespace engine {

class Engine;

struct DesktopServiceOptions {
    std::filesystem::path dataDir;     // per-device files (analytics, notifications, device id)
    std::filesystem::path configFile;  // empty: every setting at its default
};

void InstallDesktopServices(Engine& engine, const DesktopServiceOptions& options);

}  // namespace engine
