#pragma once
// A host audio block in the engine's layout (channel c starts c * uMaxFrames
// samples after pData) inside guard zones: random bit patterns before the
// first sample and after the last, and in every sample the effect must not
// write. The tail frames past the processed ones of channels 0 and 1 are the
// only room between those channels; they hold patterns too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/AkAudioBuffer.h"
#include "tests/validation/SeededRandom.h"

namespace quorbel::validation {

class GuardedBlock {
public:
    // What the valid frames of every channel hold; everything else gets
    // random bit patterns.
    enum class Content { Noise, Silence };

    GuardedBlock(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames, Content content, SeededRandom& random);
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    AkAudioBuffer buffer{};

    // The frames a stereo effect may write: uValidFrames, but never more
    // than uMaxFrames.
    std::size_t processedFrames() const;
    const float* channel(std::size_t c) const;

    // Empty when every sample outside the processed frames of channels 0 and
    // 1 (guards, tails, all other channels) has its original bits; otherwise
    // where the first difference lies. With `wholeBlock`, the processed
    // frames must be unchanged as well.
    std::string changesOutsideOutput(bool wholeBlock) const;

private:
    bool writable(std::size_t channel, std::size_t frame) const;
    static std::string describe(std::size_t index, std::size_t maxFrames);

    static constexpr std::size_t kGuardSamples = 64;

    std::vector<float> storage_;   // guard, channels * uMaxFrames samples, guard
    std::vector<float> original_;
};

}  // namespace quorbel::validation
