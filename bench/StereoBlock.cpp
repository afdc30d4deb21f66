/*
 * Keeps a stereo block's samples beside the input meant to refill them; both setters overwrite
 * that input, then call refill().
 */
#include "bench/StereoBlock.h"

#include <algorithm>
#include <random>

namespace quorbel::bench {

StereoBlock::StereoBlock(AkUInt16 frames) : samples_(2u * frames, 0.0f), input_(2u * frames, 0.0f)
{
    // The buffer borrows the storage of samples_, so that vector must not reallocate afterwards.
    buffer_.pData = samples_.data();
    buffer_.channelConfig.uNumChannels = 2;
    buffer_.uMaxFrames = frames;
    buffer_.uValidFrames = frames;
}

void StereoBlock::setNoiseInput(unsigned seed, float amplitude)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> noise(-amplitude, amplitude);
    for (float& sample : input_) sample = noise(generator);
    refill();
}

void StereoBlock::setSilentInput()
{
    std::fill(input_.begin(), input_.end(), 0.0f);
    refill();
}

}  // namespace quorbel::bench
