#pragma once
// Keeps its object (moved to the root first, if it has a parent) alive across scene loads.
// Every load of a scene holding one adds another survivor: a reload of the boot scene leaves
// the earlier copy in place beside the new one.

#include "engine/core/behaviour.hpp"

namespace Kestavo {

class DonDestroyObj : public engine::Behaviour {
  protected:
    void OnCreate() override;
};

}  // namespace Kestavo
