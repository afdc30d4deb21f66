#pragma once
// A stereo host block for the benchmarks: the engine's layout (channel 1
// starts uMaxFrames after channel 0) and the input it is refilled from before
// every block, as the engine hands the effect fresh audio each time.

#include <cstring>
#include <vector>

#include "host/AkAudioBuffer.h"

namespace quorbel::bench {

class StereoBlock {
public:
    explicit StereoBlock(AkUInt16 frames);
    StereoBlock(const StereoBlock&) = delete;
    StereoBlock& operator=(const StereoBlock&) = delete;

    // Uniform noise in [-amplitude, amplitude) in both channels of the input.
    void setNoiseInput(unsigned seed, float amplitude = 1.0f);
    void setSilentInput();

    // The input into the host buffer.
    void refill() { std::memcpy(samples_.data(), input_.data(), samples_.size() * sizeof(float)); }

    AkAudioBuffer& buffer() { return buffer_; }
    float* channel(int c) { return samples_.data() + static_cast<std::size_t>(c) * buffer_.uMaxFrames; }
    AkUInt16 frames() const { return buffer_.uValidFrames; }

private:
    std::vector<float> samples_;
    std::vector<float> input_;
    AkAudioBuffer buffer_;
};

}  // namespace quorbel::bench
