#include "hostkit/HostBlock.h"

#include <cstring>
#include <random>

namespace quorbel::hostkit {

HostBlock::HostBlock(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames)
    : samples_(static_cast<std::size_t>(channels) * maxFrames, 0.0f)
{
    buffer_.channelConfig.uNumChannels = channels;
    buffer_.uMaxFrames = maxFrames;
    buffer_.uValidFrames = validFrames;
    pointAtSamples();
}

HostBlock::HostBlock(const HostBlock& other) : samples_(other.samples_), buffer_(other.buffer_) { pointAtSamples(); }

HostBlock HostBlock::noise(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames, unsigned seed,
                           float amplitude)
{
    HostBlock block(channels, maxFrames, validFrames);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> sample(-amplitude, amplitude);
    for (float& s : block.samples_) s = sample(generator);
    return block;
}

void HostBlock::fill(const float* interleaved, AkUInt16 frames)
{
    const AkUInt32 count = channels();
    for (AkUInt32 c = 0; c < count; ++c) {
        float* target = channel(c);
        for (std::size_t i = 0; i < frames; ++i) target[i] = interleaved[i * count + c];
    }
    buffer_.uValidFrames = frames;
}

void HostBlock::drain(float* interleaved) const
{
    const AkUInt32 count = channels();
    for (AkUInt32 c = 0; c < count; ++c) {
        const float* source = channel(c);
        for (std::size_t i = 0; i < validFrames(); ++i) interleaved[i * count + c] = source[i];
    }
}

bool HostBlock::sameBits(const HostBlock& other) const
{
    return samples_.size() == other.samples_.size() &&
           (samples_.empty() || std::memcmp(samples_.data(), other.samples_.data(), samples_.size() * sizeof(float)) == 0);
}

}  // namespace quorbel::hostkit
