#pragma once
// The mid and side buffers of one stereo block, one float per valid frame.
// Both exist only inside one Execute; between blocks both are null.

namespace quorbel {

struct MidSideScratch {
    float* mid = nullptr;
    float* side = nullptr;
};

}  // namespace quorbel
