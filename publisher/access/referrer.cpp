/*
 * Keeps an optional network value in the settings store and signals readiness through a callback.
 * initialize does no lookup, so the callback runs before it returns.
 */
#include "publisher/access/referrer.hpp"

#include "engine/settings/settings.hpp"

namespace Kestavo {

using engine::Settings;

std::string_view NetworkName(Network network) {
    return network == Network::Facebook ? "facebook" : "";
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
    isReferrerReady = true;
    if (onReferrerReady) onReferrerReady();
}

std::optional<Network> Referrer::Network() const {
    if (!Settings::Store().HasKey(referrer)) return std::nullopt;
    return static_cast<Kestavo::Network>(Settings::Store().GetInt(referrer, 0));
}

// An empty value writes nothing, so it leaves an earlier network in place rather than clearing it.
void Referrer::SetNetwork(std::optional<Kestavo::Network> network) {
    if (network) Settings::Store().SetInt(referrer, static_cast<int>(*network));
}

}  // namespace Kestavo
