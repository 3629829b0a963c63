#pragma once
// What the SDK tests share: installing a desktop service under its interface, and telling
// whether a callback runs inside the Services phase.

#include <memory>
#include <utility>

#include "engine/core/engine.hpp"

namespace engine::test {

inline constexpr float kFrame = 1.0f / 60;

// Installs `Impl` under `Interface` (the way the app will) and returns the implementation.
template <class Interface, class Impl, class... Args>
Impl& Install(Engine& engine, Args&&... args) {
    auto service = std::make_unique<Impl>(engine, std::forward<Args>(args)...);
    Impl& ref = *service;
    engine.SetService<Interface>(std::move(service));
    return ref;
}

// Two systems around the services under test: the first opens the window when the Services
// phase reaches it, the second closes it, so `open` is true exactly while the systems
// installed between them run their Services phase.
struct ServicesWindow {
    bool open = false;
};

template <bool Opens>
class ServicesMarker : public System {
  public:
    ServicesMarker(Engine&, ServicesWindow& window) : window_(window) {}
    void OnPhase(Phase phase) override {
        if (phase == Phase::Services) window_.open = Opens;
    }

  private:
    ServicesWindow& window_;
};

using ServicesOpen = ServicesMarker<true>;
using ServicesClose = ServicesMarker<false>;

}  // namespace engine::test
