#pragma once
// The host's buffer for one block: non-interleaved 32-bit floats, channel c
// starting c * uMaxFrames samples in, filled from and emptied into the
// interleaved frames of a file.

#include <cstddef>
#include <vector>

#include "host/AkAudioBuffer.h"

namespace quorbel::tool {

class HostBlock {
public:
    HostBlock(AkUInt8 channels, AkUInt16 maxFrames);
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    AkAudioBuffer& buffer() { return buffer_; }
    AkUInt16 maxFrames() const { return buffer_.uMaxFrames; }

    // Takes `frames` interleaved frames (at most maxFrames) as this block's
    // valid frames.
    void fill(const float* interleaved, AkUInt16 frames);
    // Writes the valid frames back, interleaved.
    void drain(float* interleaved) const;

    AkReal32* channel(AkUInt32 index) { return buffer_.GetChannel(index); }

private:
    std::vector<float> samples_;
    AkAudioBuffer buffer_;
};

}  // namespace quorbel::tool
