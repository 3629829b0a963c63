#pragma once

// The engine's maths vocabulary. Every module includes glm through this header so that the
// glm configuration below is the same in every translation unit.

// rotation.cpp uses glm::rotation from gtx; the macro only unlocks those headers and does not
// change any type layout, but keeping it here means no file has to repeat it.
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// An 8-bit-per-channel colour as stored in content files and textures.
struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    Vec4 ToFloat() const { return Vec4(r, g, b, a) / 255.0f; }

    // Channels are clamped to [0, 1] and rounded to the nearest step, so
    // FromFloat(c.ToFloat()) == c for every colour; NaN reads as 0.
    static Rgba8 FromFloat(Vec4 color) {
        return {ChannelFromFloat(color.r), ChannelFromFloat(color.g), ChannelFromFloat(color.b),
                ChannelFromFloat(color.a)};
    }

    bool operator==(const Rgba8&) const = default;

  private:
    static uint8_t ChannelFromFloat(float value) {
        if (!(value > 0.0f)) return 0;
        if (value >= 1.0f) return 255;
        return static_cast<uint8_t>(value * 255.0f + 0.5f);
    }
};

}  // namespace engine
