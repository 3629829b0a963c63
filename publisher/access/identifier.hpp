#pragma once
// The device's identity as the access report and the SDKs see it: a custom user id made once
// and kept in the settings store, the device's own unique id, and the advertising id with the
// user's tracking choice, which the platform answers asynchronously.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class SettingsStore;
}

namespace Kestavo {

class Identifier {
  public:
    using OnIdentifierReady = std::function<void()>;

    static constexpr std::string_view Idcu = "PREF_IDCU";
    static constexpr std::string_view trackingEnabled = "PREF_TRACKING_ENABLED";

    explicit Identifier(OnIdentifierReady onReady);

    // Asks the platform for the advertising id. A platform without one answers inside this
    // call, so the ready callback may have run before this returns.
    void initialize();

    bool IsIdentifierReady() const { return isIdentifierReady; }
    const std::string& ForAdvertising() const { return forAdvertising; }
    // Asked of the platform at each read.
    std::string ForVendor() const;
    // Made from the device id and the UTC second on the first read, stored, and flushed at
    // once: a session killed before any flush must not leave the next one a different user.
    // A stored text is returned as it stands; only an empty or non-text value is made again.
    std::string CustomUser();

    // Unset reads as allowed, as on a fresh install before the platform answered.
    bool TrackingEnabled() const;
    void SetTrackingEnabled(bool enabled);

  private:
    void RequestAdvertisingIDCallback(std::string advertisingId, bool tracking,
                                      std::string errorMsg);
    static std::string HashMd5(std::string_view text);
    std::string MakeCustomUser() const;
    static void WarnUnusableCustomUser(const engine::SettingsStore& store);

    bool isIdentifierReady = false;
    OnIdentifierReady onIdentifierReady;
    std::string forAdvertising;
    // Answers that arrive after this object is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Kestavo
