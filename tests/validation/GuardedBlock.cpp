/*
 * Builds an audio block inside guard zones, keeps a copy of its first contents and later compares
 * the two bit by bit, to find a write outside the frames the effect may change.
 */
#include "tests/validation/GuardedBlock.h"

#include <algorithm>
#include <cstring>

namespace quorbel::validation {

GuardedBlock::GuardedBlock(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames, Content content,
                           SeededRandom& random)
    : storage_(2 * kGuardSamples + static_cast<std::size_t>(channels) * maxFrames)
{
    for (float& sample : storage_) sample = random.anyBits();
    buffer.pData = storage_.data() + kGuardSamples;
    buffer.channelConfig.uNumChannels = channels;
    buffer.uMaxFrames = maxFrames;
    buffer.uValidFrames = validFrames;

    const std::size_t frames = std::min(validFrames, maxFrames);
    for (std::size_t c = 0; c < channels; ++c) {
        float* samples = storage_.data() + kGuardSamples + c * maxFrames;
        for (std::size_t i = 0; i < frames; ++i) samples[i] = content == Content::Noise ? random.noiseSample() : 0.0f;
    }
    original_ = storage_;
}

std::size_t GuardedBlock::processedFrames() const { return std::min(buffer.uValidFrames, buffer.uMaxFrames); }

const float* GuardedBlock::channel(std::size_t c) const
{
    return storage_.data() + kGuardSamples + c * buffer.uMaxFrames;
}

bool GuardedBlock::writable(std::size_t channel, std::size_t frame) const
{
    // A block that is not stereo has no writable sample, so a change anywhere in it is reported
    // even without wholeBlock.
    return buffer.NumChannels() == 2 && channel < 2 && frame < processedFrames();
}

std::string GuardedBlock::changesOutsideOutput(bool wholeBlock) const
{
    const std::size_t samples = static_cast<std::size_t>(buffer.NumChannels()) * buffer.uMaxFrames;
    for (std::size_t i = 0; i < storage_.size(); ++i) {
        // Compares bits, not values: a NaN never equals itself, and 0 equals -0.
        if (std::memcmp(&storage_[i], &original_[i], sizeof(float)) == 0) continue;
        if (i < kGuardSamples) return "guard sample " + std::to_string(kGuardSamples - i) + " before the block";
        const std::size_t index = i - kGuardSamples;
        // Guards before the block count from 1 at the nearest sample, those after it from 0.
        if (index >= samples) return "guard sample " + std::to_string(index - samples) + " after the block";
        const std::size_t maxFrames = buffer.uMaxFrames;
        // An index below samples means that maxFrames is not 0, so it can divide. With 512 frames,
        // index 600 is channel 1, frame 88.
        if (wholeBlock || !writable(index / maxFrames, index % maxFrames)) return describe(index, maxFrames);
    }
    return {};
}

std::string GuardedBlock::describe(std::size_t index, std::size_t maxFrames)
{
    return "channel " + std::to_string(index / maxFrames) + ", frame " + std::to_string(index % maxFrames);
}

}  // namespace quorbel::validation
