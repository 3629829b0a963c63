/*
 * Keeps the install network as an integer in the settings store and tells its owner when the
 * referrer information is final. Both initialize and CompleteFind end in MarkReady, which sets the
 * flag and then calls the owner back.
 */
#include "publisher/access/referrer.hpp"

#include "engine/settings/settings.hpp"

namespace Kestavo {

using engine::Settings;

std::string_view NetworkName(Network network) {
    switch (network) {
        case Network::Facebook:
            return "facebook";
        case Network::Google:
            return "google";
        case Network::Unity:
            return "unity";
        case Network::AppLovin:
            return "applovin";
        case Network::IronSource:
            return "ironsource";
        case Network::Vungle:
            return "vungle";
        case Network::AdColony:
            return "adcolony";
        case Network::Chartboost:
            return "chartboost";
        case Network::TikTok:
            return "tiktok";
        case Network::Snapchat:
            return "snapchat";
        case Network::Twitter:
            return "twitter";
        case Network::Apple:
            return "apple";
        case Network::Mintegral:
            return "mintegral";
    }
    // Reached by numbers outside the enumeration, which Network() can return because it casts the
    // stored integer unchecked.
    return "";
}

Referrer::Referrer(OnReferrerReady onReady)
    : onReferrerReady(std::move(onReady)), referrer("PREF_REFERRER") {}

void Referrer::initialize() {
    MarkReady();
}

void Referrer::CompleteFind() {
    MarkReady();
}

void Referrer::MarkReady() {
    // Set before the callback, because Pellora asks IsReferrerReady from inside it.
    isReferrerReady = true;
    if (onReferrerReady) onReferrerReady();
}

std::optional<Network> Referrer::Network() const {
    // The key test tells "nothing stored" apart from a stored number.
    if (!Settings::Store().HasKey(referrer)) return std::nullopt;
    return static_cast<Kestavo::Network>(Settings::Store().GetInt(referrer, 0));
}

void Referrer::SetNetwork(std::optional<Kestavo::Network> network) {
    if (network) Settings::Store().SetInt(referrer, static_cast<int>(*network));
}

}  // namespace Kestavo
