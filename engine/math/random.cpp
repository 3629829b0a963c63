#include "engine/math/random.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <exception>
#include <random>

namespace engine {

namespace {

constexpr uint32_t kMax24 = (1u << 24) - 1u;

uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t EntropySeed() {
    try {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception& error) {
        // Some sandboxes have no entropy source; a varying seed still beats failing to start.
        std::fprintf(stderr, "engine::Random: std::random_device failed (%s), seeding from clock\n",
                     error.what());
        return static_cast<uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
}

}  // namespace

Random::Random(uint64_t seed) {
    Seed(seed);
}

void Random::Seed(uint64_t seed) {
    // splitmix64 spreads any seed, 0 included, over the whole state; xoshiro must never start
    // from all zeros.
    for (uint64_t& word : state_) word = SplitMix64(seed);
}

void Random::SeedFromEntropy() {
    Seed(EntropySeed());
}

uint64_t Random::NextU64() {
    const uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
    const uint64_t shifted = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= shifted;
    state_[3] = std::rotl(state_[3], 45);
    return result;
}

uint32_t Random::NextU32() {
    return static_cast<uint32_t>(NextU64() >> 32);
}

uint32_t Random::Below(uint32_t span) {
    // Lemire's multiply-shift: the high word of bits * span is the result. The low word tells
    // whether bits fell into the 2^32 mod span values that would favour some results; those are
    // redrawn.
    uint64_t product = static_cast<uint64_t>(NextU32()) * span;
    auto low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<uint32_t>(product >> 32);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(static_cast<int64_t>(min) + Below(span));
}

float Random::Range(float a, float b) {
    return LerpInclusive(a, b, Value());
}

float Random::Value() {
    return UnitFromBits(static_cast<uint32_t>(NextU64() >> 40));
}

float UnitFromBits(uint32_t bits24) {
    return static_cast<float>(bits24 & kMax24) / static_cast<float>(kMax24);
}

float LerpInclusive(float a, float b, float t) {
    // The weighted form is exact at both ends (a * 0 + b * 1 == b) where a + (b - a) * t can miss
    // b by a rounding step; the clamp absorbs the rounding in between.
    const float value = a * (1.0f - t) + b * t;
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

Random& SharedRandom() {
    static Random shared;
    return shared;
}

}  // namespace engine
