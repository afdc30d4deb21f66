#pragma once
// The suite's source of chance: std::mt19937, whose sequence the language
// fixes for a given seed, with every distribution written out here, so a run
// draws the same values with any standard library.

#include <cstdint>
#include <cstring>
#include <random>

namespace quorbel::validation {

class SeededRandom {
public:
    explicit SeededRandom(std::uint32_t seed) : generator_(seed) {}

    std::uint32_t bits() { return static_cast<std::uint32_t>(generator_()); }

    // Uniform in 0..count-1 (count > 0), by rejection, without modulo bias.
    std::uint32_t below(std::uint32_t count)
    {
        const std::uint32_t limit = UINT32_MAX - UINT32_MAX % count;
        std::uint32_t draw = bits();
        while (draw >= limit) draw = bits();
        return draw % count;
    }

    // True with probability numerator / denominator.
    bool chance(std::uint32_t numerator, std::uint32_t denominator) { return below(denominator) < numerator; }

    // Uniform on the 2^24 evenly spaced values of [0, 1); exact in float.
    float unit() { return static_cast<float>(bits() >> 8) * 0x1.0p-24f; }

    // Uniform on [low, high).
    float between(float low, float high) { return low + (high - low) * unit(); }

    // Uniform in [-1, 1) on a grid of 2^-23: the noise the host feeds in.
    float noiseSample() { return static_cast<float>(static_cast<std::int32_t>(bits() >> 8) - 0x800000) * 0x1.0p-23f; }

    // Any 32-bit pattern, NaNs and infinities included.
    float anyBits()
    {
        const std::uint32_t pattern = bits();
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        return value;
    }

private:
    std::mt19937 generator_;
};

}  // namespace quorbel::validation
