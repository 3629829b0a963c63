#include "publisher/access/identifier.hpp"

#include <cstdint>

#include "engine/log/log.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/wall_clock.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/access/md5.hpp"

namespace Kestavo {

using engine::Settings;

Identifier::Identifier(OnIdentifierReady onReady) : onIdentifierReady(std::move(onReady)) {}

void Identifier::initialize() {
    std::weak_ptr<bool> alive = alive_;
    engine::Device::Get().QueryAdvertisingId(
        [this, alive](std::string id, bool tracking, std::string error) {
            if (alive.expired()) return;
            RequestAdvertisingIDCallback(std::move(id), tracking, std::move(error));
        });
}

// The id and the tracking choice are stored before the flag is set and the callback runs, so the
// callback can read both. The error text is ignored: a failed query still ends in ready, with
// whatever values came with it.
void Identifier::RequestAdvertisingIDCallback(std::string advertisingId, bool tracking,
                                              std::string /*errorMsg*/) {
    forAdvertising = std::move(advertisingId);
    SetTrackingEnabled(tracking);
    isIdentifierReady = true;
    if (onIdentifierReady) onIdentifierReady();
}

std::string Identifier::ForVendor() const {
    return engine::Device::Get().UniqueDeviceId();
}

std::string Identifier::CustomUser() {
    engine::SettingsStore& store = Settings::Store();
    // Whatever is stored is what the SDKs already know the player by, so it is kept as it is.
    std::string stored = store.GetString(Idcu);
    if (!stored.empty()) return stored;
    if (store.HasKey(Idcu)) WarnUnusableCustomUser(store);
    store.SetString(Idcu, MakeCustomUser());
    Settings::FlushStore();
    return store.GetString(Idcu);
}

void Identifier::WarnUnusableCustomUser(const engine::SettingsStore& store) {
    // Names the key and the file only: ids never go into the log.
    const std::string where = store.File().empty()
                                  ? std::string("the settings store")
                                  : "settings file '" + store.File().string() + "'";
    engine::Log::Warning("[PELLORA] " + where + ": " + std::string(Idcu) +
                         " is empty or not a text; a new custom user id is made");
}

// Hashes the device id with the decimal seconds appended, so "ab" at second 1000 hashes "ab1000".
// The same device within the same second gives the same id.
std::string Identifier::MakeCustomUser() const {
    const std::int64_t seconds = engine::WallClock::Get().UtcNowSeconds();
    return HashMd5(ForVendor() + std::to_string(seconds));
}

// Only a stored 1 means allowed; any other number reads as off.
bool Identifier::TrackingEnabled() const {
    return Settings::Store().GetInt(trackingEnabled, 1) == 1;
}

void Identifier::SetTrackingEnabled(bool enabled) {
    Settings::Store().SetInt(trackingEnabled, enabled ? 1 : 0);
}

std::string Identifier::HashMd5(std::string_view text) {
    // Texts are UTF-8 bytes already; a full digest is always 32 digits, the padding only
    // guards the width.
    std::string digits = Md5Hex(text);
    // The size test also keeps the unsigned subtraction from wrapping; 30 digits would get two
    // zeros in front.
    if (digits.size() < 32) digits.insert(0, 32 - digits.size(), '0');
    return digits;
}

}  // namespace Kestavo
