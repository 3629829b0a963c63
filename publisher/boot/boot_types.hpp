#pragma once

namespace Kestavo {

// Makes KestavoSplash, AsyncSceneTransfer and DonDestroyObj known to scene files. Safe to
// call again.
void RegisterBootTypes();

}  // namespace Kestavo
