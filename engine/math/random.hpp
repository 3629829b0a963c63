#pragma once

#include <array>
#include <cstdint>

namespace engine {

// xoshiro256** seeded through splitmix64. Every value is derived from the raw bits with our own
// integer and float arithmetic, never a std:: distribution, so a seed gives the same sequence
// with every compiler and standard library (seeded levels and replays depend on that).
class Random {
  public:
    explicit Random(uint64_t seed = 1);

    void Seed(uint64_t seed);
    void SeedFromEntropy();

    uint64_t NextU64();

    // Uniform in [min, max); min itself when max <= min.
    int Range(int min, int max);
    // Uniform in [a, b], both ends included; the order of a and b does not matter.
    float Range(float a, float b);
    // Uniform in [0, 1], both ends included.
    float Value();

  private:
    uint32_t NextU32();
    // Uniform in [0, span) for span > 0.
    uint32_t Below(uint32_t span);

    std::array<uint64_t, 4> state_{};
};

// The float half of Random: the low 24 bits (higher bits are ignored) spread evenly over [0, 1],
// 0 giving exactly 0 and 0xFFFFFF exactly 1.
float UnitFromBits(uint32_t bits24);

// a + (b - a) * t that returns exactly a at t = 0, exactly b at t = 1 and never leaves [a, b]
// for t in [0, 1].
float LerpInclusive(float a, float b, float t);

// The game's one shared generator. It starts from the default seed; the game reseeds it at
// start-up (from entropy, or from a fixed seed for replays). Not synchronised: main thread only.
Random& SharedRandom();

}  // namespace engine
