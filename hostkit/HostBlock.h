#pragma once
// The host's buffer for one block, laid out as the engine lays it out:
// non-interleaved 32-bit floats, channel c starting c * uMaxFrames samples
// after the first. It holds exactly channels * maxFrames samples, so anything
// written past them is a write outside the host's memory. It can be filled
// from and emptied into the interleaved frames of a file.

#include <cstddef>
#include <cstring>
#include <vector>

#include "host/AkAudioBuffer.h"

namespace quorbel::hostkit {

class HostBlock {
public:
    // Every sample 0. With no samples at all (no channels or no frames) pData is null.
    HostBlock(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames = 0);
    HostBlock(const HostBlock& other);
    // A host refills a block of one size before every block; then only the
    // samples are copied, into the block's own storage.
    HostBlock& operator=(const HostBlock& other)
    {
        if (this == &other) return *this;
        if (samples_.size() == other.samples_.size()) {
            if (!samples_.empty()) std::memcpy(samples_.data(), other.samples_.data(), samples_.size() * sizeof(float));
        } else {
            samples_ = other.samples_;
        }
        buffer_ = other.buffer_;
        pointAtSamples();
        return *this;
    }

    // Uniform noise in [-amplitude, amplitude) in every sample, the frames
    // past the valid ones included, from a generator seeded with `seed`.
    static HostBlock noise(AkUInt8 channels, AkUInt16 maxFrames, AkUInt16 validFrames, unsigned seed,
                           float amplitude = 1.0f);

    AkAudioBuffer& buffer() { return buffer_; }
    const AkAudioBuffer& buffer() const { return buffer_; }
    AkUInt8 channels() const { return buffer_.channelConfig.uNumChannels; }
    AkUInt16 maxFrames() const { return buffer_.uMaxFrames; }
    AkUInt16 validFrames() const { return buffer_.uValidFrames; }
    void setValidFrames(AkUInt16 frames) { buffer_.uValidFrames = frames; }

    float* channel(AkUInt32 index) { return samples_.data() + static_cast<std::size_t>(index) * maxFrames(); }
    const float* channel(AkUInt32 index) const
    {
        return samples_.data() + static_cast<std::size_t>(index) * maxFrames();
    }
    // All channels * maxFrames samples, channel after channel.
    const std::vector<float>& samples() const { return samples_; }
    float* data() { return samples_.data(); }

    // Takes `frames` interleaved frames (at most maxFrames) as this block's
    // valid frames.
    void fill(const float* interleaved, AkUInt16 frames);
    // Writes the valid frames back, interleaved.
    void drain(float* interleaved) const;

    bool sameBits(const HostBlock& other) const;

private:
    void pointAtSamples() { buffer_.pData = samples_.empty() ? nullptr : samples_.data(); }

    std::vector<float> samples_;
    AkAudioBuffer buffer_;
};

}  // namespace quorbel::hostkit
