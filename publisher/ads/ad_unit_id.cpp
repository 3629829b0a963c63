/*
 * Picks the ad unit of the running platform and registers the asset type from the shared field
 * table.
 */
#include "publisher/ads/ad_unit_id.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/platform/device.hpp"

namespace Kestavo {
namespace {

bool RunsOnIos() {
    // The engine test comes first, so the device is asked only when an engine is current; without
    // one the Android fields are used.
    return engine::Engine::HasCurrent() && engine::Device::Get().PlatformName() == "ios";
}

}  // namespace

const std::string& AdUnitID::interstitialAdUnitId() const {
    return RunsOnIos() ? iOS_IS_AdUnitID : AOS_IS_AdUnitID;
}

const std::string& AdUnitID::rewardedAdUnitId() const {
    return RunsOnIos() ? iOS_RV_AdUnitID : AOS_RV_AdUnitID;
}

const std::string& AdUnitID::bannerAdUnitId() const {
    return RunsOnIos() ? iOS_BN_AdUnitID : AOS_BN_AdUnitID;
}

void RegisterAdUnitIDAsset() {
    auto type = engine::RegisterAsset<AdUnitID>(std::string(kAdUnitIDTypeName));
    for (const AdUnitIDField& field : kAdUnitIDFields) {
        type.Field(std::string(field.name), field.member);
    }
}

}  // namespace Kestavo
