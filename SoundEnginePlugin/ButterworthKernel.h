#pragma once
// A Butterworth band as the band chain runs it: the one stage of its chain
// and its channel's memory, copied out of the filter for a block and written
// back after it.

#include <cmath>

#include "filters/ChannelState.h"
#include "filters/SosStage.h"

namespace quorbel {

// The stage's recursion, generic over the value type: double for one band,
// a two-lane vector for two bands side by side, each lane doing exactly what
// the double does.
template <typename T>
struct ButterworthRecursion {
    T a1;
    T a2;
    T b0;
    T b1;
    T b2;
    T w1;    // intermediate value of the previous sample
    T w2;    // and of the one before it
    T bias;  // the alternating bias, with its current sign

    // One sample through the stage: the operations of the stage chain's own
    // loop, in its order, Direct Form II with the bias flipped first.
    T step(T x)
    {
        bias = -bias;
        const T w = ((x - a1 * w1) - a2 * w2) + bias;
        const T y = (b1 * w1 + b0 * w) + b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

struct ButterworthKernel : ButterworthRecursion<double> {
    static ButterworthKernel of(const filters::SosStage& stage, const filters::ChannelState& channel)
    {
        const filters::SectionState& section = channel.sections[0];
        return {{stage.a1, stage.a2, stage.b0, stage.b1, stage.b2, section.w1, section.w2, channel.bias}};
    }

    // The memory back into the channel.
    void storeState(filters::ChannelState& channel) const
    {
        channel.sections[0] = filters::SectionState{w1, w2};
        channel.bias = bias;
    }

    // A memory that a NaN or an infinity reached becomes silence: it would
    // stay so until cleared. The bias is no memory of the signal and goes on.
    void clearNonFiniteMemory()
    {
        if (!std::isfinite(w1) || !std::isfinite(w2)) w1 = w2 = 0.0;
    }

    // In double, the result rounded to float.
    float step(float sample)
    {
        return static_cast<float>(ButterworthRecursion::step(static_cast<double>(sample)));
    }
};

}  // namespace quorbel
