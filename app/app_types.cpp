/*
 * Gathers the registration functions of the separate modules into one call, engine first and game
 * last, so a program that loads the scenes needs only this one.
 */
#include "app/app_types.hpp"

#include "engine/bootstrap/engine_types.hpp"
#include "game/game_types.hpp"
#include "publisher/ads/ads_types.hpp"
#include "publisher/analytics/analytics_types.hpp"
#include "publisher/boot/boot_types.hpp"
#include "publisher/crosspromo/crosspromo_types.hpp"

void RegisterAppTypes() {
    engine::RegisterEngineTypes();
    Kestavo::RegisterBootTypes();
    Kestavo::RegisterCrossPromoTypes();
    Kestavo::RegisterAdsTypes();
    Kestavo::RegisterAnalyticsTypes();
    RegisterGameTypes();
}
