#pragma once
// Numbers in warnings and texts, written as briefly as they read back exactly ("1.5", not
// "1.500000").

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/math/types.hpp"

namespace engine {

namespace number_text_detail {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
// The web toolchain's libc++ 13 has no floating-point to_chars: the fewest significant digits
// of %g that read back as the same number.
template <typename T>
std::string Shortest(T value) {
    char buffer[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buffer, nullptr))
                                                  : static_cast<T>(std::strtod(buffer, nullptr));
        if (back == value) break;
    }
    return buffer;
}
#else
template <typename T>
std::string Shortest(T value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
#endif

}  // namespace number_text_detail

inline std::string NumberText(double value) {
    return number_text_detail::Shortest(value);
}

inline std::string NumberText(float value) {
    return number_text_detail::Shortest(value);
}

inline std::string NumberText(Vec2 v) {
    return "[" + NumberText(v.x) + ", " + NumberText(v.y) + "]";
}

}  // namespace engine
