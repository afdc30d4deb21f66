/*
 * Turns a stereo block into mid and side signals in scratch memory from the host's allocator, and
 * back. Between the two steps TargetBuffer hands out either signal to be changed in place. A
 * successful EncodeMidSide needs DecodeMidSide or ReleaseScratch before the next encode, which
 * overwrites the scratch pointers.
 */
#include <cstddef>

#include "SoundEnginePlugin/QuorbelFX.h"

namespace quorbel {

namespace {
// The float nearest 1/sqrt(2), used in both directions.
constexpr float kMidSideScale = 0.70710677f;
}  // namespace

bool QuorbelFX::EncodeMidSide(const AkAudioBuffer& buffer, AkUInt32 frames)
{
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    scratch_.side = static_cast<float*>(allocator_->Malloc(bytes, __FILE__, __LINE__));
    scratch_.mid = static_cast<float*>(allocator_->Malloc(bytes, __FILE__, __LINE__));
    // One request may have succeeded, so ReleaseScratch frees whichever did; the host's samples
    // are still untouched.
    if (scratch_.mid == nullptr || scratch_.side == nullptr) {
        ReleaseScratch();
        return false;
    }
    // Both buffers are already held, so even an empty block needs its release.
    if (frames == 0) return true;

    const float* left = buffer.GetChannel(0);
    const float* right = buffer.GetChannel(1);
    float* mid = scratch_.mid;
    float* side = scratch_.side;
    for (AkUInt32 i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        mid[i] = (l + r) * kMidSideScale;
        side[i] = (l - r) * kMidSideScale;
    }
    return true;
}

void QuorbelFX::DecodeMidSide(AkAudioBuffer& buffer, AkUInt32 frames)
{
    if (frames > 0) {
        float* left = buffer.GetChannel(0);
        float* right = buffer.GetChannel(1);
        const float* mid = scratch_.mid;
        const float* side = scratch_.side;
        for (AkUInt32 i = 0; i < frames; ++i) {
            const float m = mid[i];
            const float s = side[i];
            // Left 1 and right 0 encode to about 0.7071 each and return as about 1 and 0.
            left[i] = (m + s) * kMidSideScale;
            right[i] = (m - s) * kMidSideScale;
        }
    }
    ReleaseScratch();
}

void QuorbelFX::ReleaseScratch()
{
    // Skipping null and clearing after each free lets a repeated call free nothing twice.
    if (scratch_.mid != nullptr) allocator_->Free(scratch_.mid);
    scratch_.mid = nullptr;
    if (scratch_.side != nullptr) allocator_->Free(scratch_.side);
    scratch_.side = nullptr;
}

float* QuorbelFX::TargetBuffer(BandChannel channel) const
{
    return selectsSide(channel) ? scratch_.side : scratch_.mid;
}

}  // namespace quorbel
