#pragma once

namespace Kestavo {

// Registers EventsManager and PushManager with the type registry, so the boot scene file can
// hold them. Safe to call more than once.
void RegisterAnalyticsTypes();

}  // namespace Kestavo
