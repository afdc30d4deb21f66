/*
 * Converts between a file's interleaved frames and the per-channel layout the plug-in works on.
 * fill() sets the valid frame count, which drain() then uses to decide how much to copy back.
 */
#include "tools/quorbel/HostBlock.h"

namespace quorbel::tool {

HostBlock::HostBlock(AkUInt8 channels, AkUInt16 maxFrames)
    : samples_(static_cast<std::size_t>(channels) * maxFrames, 0.0f)
{
    // The buffer points into samples_, so that vector must not be resized later.
    buffer_.pData = samples_.data();
    buffer_.channelConfig.uNumChannels = channels;
    buffer_.uMaxFrames = maxFrames;
    buffer_.uValidFrames = 0;
}

void HostBlock::fill(const float* interleaved, AkUInt16 frames)
{
    const AkUInt32 channels = buffer_.NumChannels();
    for (AkUInt32 c = 0; c < channels; ++c) {
        AkReal32* target = buffer_.GetChannel(c);
        // In stereo, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
        for (std::size_t i = 0; i < frames; ++i) target[i] = interleaved[i * channels + c];
    }
    buffer_.uValidFrames = frames;
}

void HostBlock::drain(float* interleaved) const
{
    const AkUInt32 channels = buffer_.NumChannels();
    for (AkUInt32 c = 0; c < channels; ++c) {
        const AkReal32* source = buffer_.GetChannel(c);
        for (std::size_t i = 0; i < buffer_.uValidFrames; ++i) interleaved[i * channels + c] = source[i];
    }
}

}  // namespace quorbel::tool
