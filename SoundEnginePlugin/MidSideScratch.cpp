#include "SoundEnginePlugin/MidSideScratch.h"

#include <cstddef>
#include <cstring>

#include "SoundEnginePlugin/MidSideScale.h"
#include "SoundEnginePlugin/SampleVectors.h"

namespace quorbel {

namespace {

Float4 load4(const float* samples)
{
    Float4 v;
    std::memcpy(&v, samples, sizeof v);
    return v;
}

void store4(float* samples, Float4 v) { std::memcpy(samples, &v, sizeof v); }

// sum[i] = (a[i] + b[i]) * k and difference[i] = (a[i] - b[i]) * k: the sum
// or difference rounded to float, then scaled. Eight and then four frames at
// a time, each lane the same operations as the single frames at the end.
void SumAndDifference(const float* a, const float* b, float* sum, float* difference, AkUInt32 frames)
{
    AkUInt32 i = 0;
    for (; i + 8 <= frames; i += 8) {
        const Float4 x0 = load4(a + i);
        const Float4 y0 = load4(b + i);
        const Float4 x1 = load4(a + i + 4);
        const Float4 y1 = load4(b + i + 4);
        store4(sum + i, (x0 + y0) * kMidSideScale);
        store4(difference + i, (x0 - y0) * kMidSideScale);
        store4(sum + i + 4, (x1 + y1) * kMidSideScale);
        store4(difference + i + 4, (x1 - y1) * kMidSideScale);
    }
    for (; i + 4 <= frames; i += 4) {
        const Float4 x = load4(a + i);
        const Float4 y = load4(b + i);
        store4(sum + i, (x + y) * kMidSideScale);
        store4(difference + i, (x - y) * kMidSideScale);
    }
    for (; i < frames; ++i) {
        const float x = a[i];
        const float y = b[i];
        sum[i] = (x + y) * kMidSideScale;
        difference[i] = (x - y) * kMidSideScale;
    }
}

}  // namespace

bool MidSideScratch::encode(AK::IAkPluginMemAlloc& allocator, const AkAudioBuffer& buffer, AkUInt32 frames)
{
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    side_ = static_cast<float*>(allocator.Malloc(bytes, __FILE__, __LINE__));
    mid_ = static_cast<float*>(allocator.Malloc(bytes, __FILE__, __LINE__));
    if (frames == 0) return true;
    // A block of no frames needs no storage, and an allocator may answer a
    // request for none with null; any other missing buffer stops the block.
    if (mid_ == nullptr || side_ == nullptr) {
        release(allocator);
        return false;
    }

    SumAndDifference(buffer.GetChannel(0), buffer.GetChannel(1), mid_, side_, frames);
    return true;
}

void MidSideScratch::decode(AK::IAkPluginMemAlloc& allocator, AkAudioBuffer& buffer, AkUInt32 frames)
{
    if (frames > 0) SumAndDifference(mid_, side_, buffer.GetChannel(0), buffer.GetChannel(1), frames);
    release(allocator);
}

void MidSideScratch::release(AK::IAkPluginMemAlloc& allocator)
{
    if (mid_ != nullptr) allocator.Free(mid_);
    mid_ = nullptr;
    if (side_ != nullptr) allocator.Free(side_);
    side_ = nullptr;
}

}  // namespace quorbel
