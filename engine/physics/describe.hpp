#pragma once
// Short texts of numbers and vectors for warnings: "0.5", "(1, -2, 3)".

#include <sstream>
#include <string>

#include "engine/math/types.hpp"

namespace engine::physics_text {

inline std::string Describe(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string Describe(Vec3 v) {
    return "(" + Describe(v.x) + ", " + Describe(v.y) + ", " + Describe(v.z) + ")";
}

}  // namespace engine::physics_text
