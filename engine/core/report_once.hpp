#pragma once
// What a component reports about itself: a manager whose `instance` is empty, a scene value
// left unset, a layout short of a child, a call it has to refuse. Every report names the
// component and its object as "<Type> on <path>: <what>" (the type as the registry knows it),
// and each distinct text is logged once per reporter, so a manager missing for the whole
// scene gives one error rather than one per frame, contact or reset.
//
// A behaviour keeps one as a member and reaches other managers through it:
//
//   engine::ReportOnce report_{*this};
//
//   if (!goldSet) report_.Error("goldSet is not set");
//   if (Hub* hub = report_.Need(Hub::instance, "no Hub instance; the stage is not reset")) {
//       hub->ResetStage();
//   }

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/log/log.hpp"

namespace engine {

class Component;

class ReportOnce {
  public:
    // `owner` is only read when something is reported, so a member may be bound to the
    // component under construction.
    explicit ReportOnce(const Component& owner) : owner_(owner) {}
    ReportOnce(const ReportOnce&) = delete;
    ReportOnce& operator=(const ReportOnce&) = delete;

    // The target, or null after reporting `what` as an error.
    template <class T>
    T* Need(const Ref<T>& target, std::string_view what) {
        return Need(target.Get(), what);
    }
    template <class T>
    T* Need(T* target, std::string_view what) {
        if (!target) Error(what);
        return target;
    }

    void Error(std::string_view what) { Write(LogLevel::Error, what); }
    void Warning(std::string_view what) { Write(LogLevel::Warning, what); }
    // Logs "<Who()>: <what>" at `level` unless this reporter has logged `what` before.
    void Write(LogLevel level, std::string_view what);

    // "<Type> on <path>": the owner's registered type name ("component" when its type is not
    // registered) and its object's path.
    std::string Who() const;

  private:
    const Component& owner_;
    std::vector<std::string> said_;
};

}  // namespace engine
