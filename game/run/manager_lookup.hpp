#pragma once
// The run core reaches the other managers through their static `instance`. A scene without
// one of them is a content mistake: the first time a behaviour misses a manager it logs an
// error naming itself and the manager, and every call to that manager is skipped.

#include <set>
#include <string>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/log/log.hpp"

class ManagerLookup {
  public:
    // `caller` names the asking behaviour, as "PlayerController on /Player".
    template <class M>
    M* Get(const engine::Ref<M>& instance, std::string_view manager, const std::string& caller) {
        if (M* found = instance.Get()) return found;
        ReportMissing(std::string(manager) + " in the scene", caller);
        return nullptr;
    }

    // Logs "<caller>: there is no <what> ..." once per `what`.
    void ReportMissing(std::string_view what, const std::string& caller) {
        if (!reported_.emplace(what).second) return;
        engine::Log::Error(caller + ": there is no " + std::string(what) +
                           ", so every call to it is skipped");
    }

  private:
    std::set<std::string, std::less<>> reported_;
};
