/*
 * Holds one block of audio as the engine lays it out and moves samples between that layout and
 * interleaved frames. fill() spreads frames over the channels and sets the valid frame count, and
 * drain() reads that count to know how many frames to gather back. Two channels go through the
 * stereo routines, other counts through a loop per channel. The samples live in a vector, so the
 * engine-facing pointer has to be aimed at it on construction.
 */
#include "hostkit/HostBlock.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUORBEL_HOSTBLOCK_SSE2 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define QUORBEL_HOSTBLOCK_NEON 1
#endif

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

// The copied buffer_ still carries the other block's pData, so pointAtSamples() has to run
// afterwards. Without it, an Execute on the copy would work on the original's samples.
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

namespace {

// Stereo, the case that matters, is written out for itself, four frames at a
// time in vector registers where the processor has them: one pass over the
// frames for both channels, where the general loops stride through the frames
// once per channel. Only data moves, so every sample keeps its bits.
void deinterleaveStereo(const float* interleaved, float* left, float* right, std::size_t frames)
{
    std::size_t i = 0;
#if defined(QUORBEL_HOSTBLOCK_SSE2)
    // Runs while four whole frames remain, so neither load reads past the input. With 10 frames it
    // handles 0 to 7 and leaves i at 8, and the scalar loop below finishes 8 and 9.
    for (; i + 4 <= frames; i += 4) {
        const __m128 a = _mm_loadu_ps(interleaved + 2 * i);      // L0 R0 L1 R1
        const __m128 b = _mm_loadu_ps(interleaved + 2 * i + 4);  // L2 R2 L3 R3
        // Lanes 0 and 2 hold left samples, lanes 1 and 3 right ones. The pair from a lands below
        // the pair from b, which keeps the frames in time order.
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#elif defined(QUORBEL_HOSTBLOCK_NEON)
    for (; i + 4 <= frames; i += 4) {
        const float32x4x2_t pair = vld2q_f32(interleaved + 2 * i);
        vst1q_f32(left + i, pair.val[0]);
        vst1q_f32(right + i, pair.val[1]);
    }
#endif
    for (; i < frames; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
}

void interleaveStereo(const float* left, const float* right, float* interleaved, std::size_t frames)
{
    std::size_t i = 0;
#if defined(QUORBEL_HOSTBLOCK_SSE2)
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(interleaved + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(interleaved + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
#elif defined(QUORBEL_HOSTBLOCK_NEON)
    for (; i + 4 <= frames; i += 4) {
        vst2q_f32(interleaved + 2 * i, float32x4x2_t{{vld1q_f32(left + i), vld1q_f32(right + i)}});
    }
#endif
    for (; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
}

}  // namespace

void HostBlock::fill(const float* interleaved, AkUInt16 frames)
{
    const AkUInt32 count = channels();
    if (count == 2) {
        deinterleaveStereo(interleaved, channel(0), channel(1), frames);
    } else {
        for (AkUInt32 c = 0; c < count; ++c) {
            float* target = channel(c);
            for (std::size_t i = 0; i < frames; ++i) target[i] = interleaved[i * count + c];
        }
    }
    // Samples past `frames` keep what they held before; this count is what marks a short last
    // block.
    buffer_.uValidFrames = frames;
}

void HostBlock::drain(float* interleaved) const
{
    const AkUInt32 count = channels();
    const std::size_t frames = validFrames();
    if (count == 2) {
        interleaveStereo(channel(0), channel(1), interleaved, frames);
        return;
    }
    for (AkUInt32 c = 0; c < count; ++c) {
        const float* source = channel(c);
        for (std::size_t i = 0; i < frames; ++i) interleaved[i * count + c] = source[i];
    }
}

bool HostBlock::sameBits(const HostBlock& other) const
{
    // Compares the whole storage, frames past the valid ones included, and bit patterns rather
    // than values: 0.0 and -0.0 differ here, while two NaNs with the same bits match.
    return samples_.size() == other.samples_.size() &&
           (samples_.empty() || std::memcmp(samples_.data(), other.samples_.data(), samples_.size() * sizeof(float)) == 0);
}

}  // namespace quorbel::hostkit
