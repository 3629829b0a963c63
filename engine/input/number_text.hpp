#pragma once
// Numbers in warnings, written as briefly as they read back exactly ("1.5", not "1.500000").

#include <charconv>
#include <string>

#include "engine/math/types.hpp"

namespace engine {

inline std::string NumberText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string NumberText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string NumberText(Vec2 v) {
    return "[" + NumberText(v.x) + ", " + NumberText(v.y) + "]";
}

}  // namespace engine
