#pragma once

namespace Kestavo {

// Makes CPButton and the CPVideoList asset known to scene files and Resources. Safe to call
// again.
void RegisterCrossPromoTypes();

}  // namespace Kestavo
