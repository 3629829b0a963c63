#pragma once
// Reaching another manager through its static `instance`. A behaviour that finds the
// instance empty reports it once (naming its object and what is missing) and skips the call.

#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"

// The manager, or null after the one error per `reported` flag.
template <class Manager>
Manager* Reach(const engine::Ref<Manager>& instance, bool& reported, const engine::Component& who,
               std::string_view whoType, std::string_view managerType, std::string_view skipped) {
    if (Manager* manager = instance.Get()) return manager;
    if (!reported) {
        reported = true;
        engine::Log::Error(std::string(whoType) + " on " + who.Object().Path() + ": no " +
                           std::string(managerType) + " instance; " + std::string(skipped));
    }
    return nullptr;
}

// The error every layout check of a road actor or statue part writes.
inline void LayoutError(const engine::Component& who, std::string_view whoType,
                        std::string_view problem) {
    engine::Log::Error(std::string(whoType) + " on " + who.Object().Path() + ": " +
                       std::string(problem));
}
