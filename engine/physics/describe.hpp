#pragma once
// Short texts of numbers and vectors for warnings: "0.5", "(1, -2, 3)".

#include <cstdio>
#include <string>

#include "engine/math/types.hpp"

namespace engine::physics_text {

// As a stream writes a float: six significant digits. printf, because a stream would bring
// the whole locale machinery into the web build.
inline std::string Describe(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

inline std::string Describe(Vec3 v) {
    return "(" + Describe(v.x) + ", " + Describe(v.y) + ", " + Describe(v.z) + ")";
}

}  // namespace engine::physics_text
