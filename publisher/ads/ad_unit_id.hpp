#pragma once
// The publisher's ad unit identifiers: one data asset, filled in by the publisher, that names
// the banner, interstitial and rewarded units of each platform.
//
//   {"type": "AdUnitID", "fields": {"AOS_IS_AdUnitID": "ca-app-pub-...", ...}}
//
// The field table below is the one description of the six fields: registration, the inspector
// labels and the checks for missing identifiers all read it.

#include <array>
#include <string>
#include <string_view>

namespace Kestavo {

// The inspector text shown for a field in place of its name.
struct LabelOverride {
    std::string_view label;
};

class AdUnitID {
  public:
    std::string iOS_IS_AdUnitID;
    std::string iOS_RV_AdUnitID;
    std::string iOS_BN_AdUnitID;
    std::string AOS_IS_AdUnitID;
    std::string AOS_RV_AdUnitID;
    std::string AOS_BN_AdUnitID;

    // The identifiers of the platform the game runs on: the iOS fields on iOS, the Android
    // fields everywhere else (desktop builds stand in for Android).
    const std::string& interstitialAdUnitId() const;
    const std::string& rewardedAdUnitId() const;
    const std::string& bannerAdUnitId() const;
};

struct AdUnitIDField {
    std::string_view name;
    std::string AdUnitID::*member;
    LabelOverride label;
    std::string_view groupHeader;  // empty: continues the group above
    bool android;
};

inline constexpr std::array<AdUnitIDField, 6> kAdUnitIDFields{{
    {"iOS_IS_AdUnitID", &AdUnitID::iOS_IS_AdUnitID, {"iOS Interstitial"}, "iOS Ad Unit IDs", false},
    {"iOS_RV_AdUnitID", &AdUnitID::iOS_RV_AdUnitID, {"iOS Rewarded"}, "", false},
    {"iOS_BN_AdUnitID", &AdUnitID::iOS_BN_AdUnitID, {"iOS Banner"}, "", false},
    {"AOS_IS_AdUnitID",
     &AdUnitID::AOS_IS_AdUnitID,
     {"Android Interstitial"},
     "Android Ad Unit IDs",
     true},
    {"AOS_RV_AdUnitID", &AdUnitID::AOS_RV_AdUnitID, {"Android Rewarded"}, "", true},
    {"AOS_BN_AdUnitID", &AdUnitID::AOS_BN_AdUnitID, {"Android Banner"}, "", true},
}};

// The registered asset type name, as asset files give it in "type".
inline constexpr std::string_view kAdUnitIDTypeName = "AdUnitID";
// The resource the ad manager loads when no AdUnitID asset is set or found.
inline constexpr std::string_view kAdUnitIDsResource = "AdUnitIDs.asset";

// Registers AdUnitID with the type registry (RegisterAsset); safe to call again.
void RegisterAdUnitIDAsset();

}  // namespace Kestavo
