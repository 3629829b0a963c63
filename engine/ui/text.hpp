#pragma once
// A line or block of user-interface text.

#include <string>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"

namespace engine {

class Text : public Component {
  public:
    std::string text;
    Vec4 color{0, 0, 0, 1};
    // Canvas units; above 0.
    float fontSize = 14;

  protected:
    // A font size that is not above 0 (from scene data, say) is corrected here, with a warning.
    void OnCreate() override;
};

}  // namespace engine
