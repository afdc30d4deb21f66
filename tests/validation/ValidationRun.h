#pragma once
// One validation run: the built library driven at one sample rate, block
// size and channel count through noise, silence and noise again, with the
// seeded automation between blocks, refused allocations now and then, and a
// restart of the effect before the second noise. Every finding is a test
// failure that names the combination and the block.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/AkTypes.h"

namespace quorbel::validation {

struct Combination {
    AkUInt32 sampleRate = 48000;
    AkUInt16 blockSize = 512;  // uValidFrames of every block
    AkUInt8 channels = 2;

    std::string name() const;
    std::uint32_t seed() const;
};

// What a run did, for the report.
struct ValidationFigures {
    std::size_t combinations = 0;
    std::size_t blocks = 0;
    std::size_t stereoBlocks = 0;
    std::size_t automationSteps = 0;
    std::size_t rebuilds = 0;            // stereo blocks that found a change and applied it
    std::size_t failureInjections = 0;   // allocation requests refused on purpose
    std::size_t blocksCheckedFinite = 0; // stereo blocks whose output had to be finite
    std::size_t blocksUnchecked = 0;     // stereo blocks past the finite-output rule
    std::size_t outputSamples = 0;       // processed samples of channels 0 and 1
    std::size_t subnormalSamples = 0;    // of those, subnormal ones

    ValidationFigures& operator+=(const ValidationFigures& other);
    std::string summary() const;
};

ValidationFigures runCombination(const Combination& combination);

}  // namespace quorbel::validation
