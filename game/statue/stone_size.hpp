#pragma once
// On a rock piece: which of the worker's two stones to show while it carries this piece.

#include "engine/core/behaviour.hpp"

class StoneSize : public engine::Behaviour {
  public:
    int myNum = 0;  // scene value, 0 or 1
};
