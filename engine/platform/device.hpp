#pragma once
// What game code may learn about the device and ask of it.
//
//   Device::Get().UniqueDeviceId();
//   Device::Get().OpenUrl("market://details?id=" + Device::Get().PackageIdentifier());
//
// Implementations: DesktopDevice (desktop_device.hpp) and FakeDevice (fake_device.hpp).
// Device::Get() gives the one installed with Engine::SetService<Device>, or installs the
// platform's own on first use. Everything here is called and answers on the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/platform/url.hpp"

namespace engine {

// `id` is empty and `error` says why when there is none; `trackingEnabled` is false whenever
// the user opted out of ad tracking (then `id` must not be used for it).
using AdvertisingIdCallback =
    std::function<void(std::string id, bool trackingEnabled, std::string error)>;

class Device : public Service {
  public:
    static Device& Get(Engine& engine = Engine::Current());

    // Stays the same for this installation: 32 lower-case hex digits.
    virtual std::string UniqueDeviceId() = 0;
    // Phones answer asynchronously, in the Services phase of a later frame; a platform that
    // has no advertising id may answer at once, inside this call.
    virtual void QueryAdvertisingId(AdvertisingIdCallback done) = 0;
    // "android", "ios" or "unknown".
    virtual std::string PlatformName() = 0;
    virtual std::string PackageIdentifier() = 0;
    // The user's region as an ISO 3166 code such as "GB", or "" when unknown.
    virtual std::string LocaleRegion() = 0;
    // Hands `url` to the system to open. False, with a warning saying why, when the URL is
    // refused (WhyUrlCannotBeOpenedOn this platform, url.hpp) or the system cannot open it.
    virtual bool OpenUrl(std::string url) = 0;
};

// True for 32 lower-case hex digits.
bool IsDeviceId(std::string_view text);

// The region of a POSIX locale name: "en_GB.UTF-8" -> "GB", "pt_br@x" -> "BR", "es_419" ->
// "419"; "" for "C", "POSIX", "en" and anything that is not language_REGION.
std::string RegionFromLocale(std::string_view locale);

// The locale that governs messages: the first set, non-empty one of LC_ALL, LC_MESSAGES, LANG.
std::string MessagesLocaleFromEnvironment();

}  // namespace engine
