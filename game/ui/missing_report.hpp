#pragma once
// Reports what a behaviour needs and cannot find: a manager that is not in the scene, a
// scene value left empty. Each distinct problem is logged once per behaviour, so a manager
// missing for the whole scene gives one error rather than one per frame or per contact.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/log/log.hpp"

class MissingReport {
  public:
    // The target, or null after logging "<type> on <path>: <what>" (the first time only).
    template <class T>
    T* Need(const engine::Ref<T>& ref, const engine::Component& self, std::string_view what) {
        if (T* target = ref.Get()) return target;
        Report(self, what);
        return nullptr;
    }

    // Logs the problem unless this behaviour has reported it before.
    void Report(const engine::Component& self, std::string_view what,
                engine::LogLevel level = engine::LogLevel::Error);

    // "<type> on <path>: <what>", the text Report logs.
    static std::string Text(const engine::Component& self, std::string_view what);

  private:
    std::vector<std::string> reported_;
};
