#pragma once
// Registers the advertising behaviours and the AdUnitID asset with the type registry, so that
// scene files (the boot scene's publisher object, the ad test screen) can hold them.

namespace Kestavo {

// Safe to call more than once.
void RegisterAdsTypes();

}  // namespace Kestavo
