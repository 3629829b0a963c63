#pragma once
// The install attribution SDK: ties installs and purchases to the campaign that brought the
// player. The game only tells it who the player is. Installed by the app with
// Engine::SetService<Attribution>(...); main thread only.

#include <string>

#include "engine/core/engine.hpp"

namespace engine {

class Attribution : public Service {
  public:
    virtual void SetCustomUserId(std::string userId) = 0;
};

// Logs the id ("attribution: custom user id <id>") and remembers the last one.
class DesktopAttribution final : public Attribution {
  public:
    explicit DesktopAttribution(Engine&) {}

    void SetCustomUserId(std::string userId) override;
    const std::string& CustomUserId() const { return customUserId_; }

  private:
    std::string customUserId_;
};

}  // namespace engine
