#pragma once
// A Butterworth band as the band chain runs it: the one stage of its chain
// and its channel's memory, copied out of the filter for a block and written
// back after it.

#include "filters/ChannelState.h"
#include "filters/SosStage.h"

namespace quorbel {

struct ButterworthKernel {
    double a1;
    double a2;
    double b0;
    double b1;
    double b2;
    double w1;    // intermediate value of the previous sample
    double w2;    // and of the one before it
    double bias;  // the alternating bias, with its current sign

    static ButterworthKernel of(const filters::SosStage& stage, const filters::ChannelState& channel)
    {
        const filters::SectionState& section = channel.sections[0];
        return {stage.a1, stage.a2, stage.b0, stage.b1, stage.b2, section.w1, section.w2, channel.bias};
    }

    void storeState(filters::ChannelState& channel) const
    {
        channel.sections[0] = filters::SectionState{w1, w2};
        channel.bias = bias;
    }

    // One sample through the stage: the operations of the stage chain's own
    // loop, in its order, in double; the result rounded to float.
    float step(float sample)
    {
        bias = -bias;
        const double x = static_cast<double>(sample);
        const double w = ((x - a1 * w1) - a2 * w2) + bias;
        const double y = (b1 * w1 + b0 * w) + b2 * w2;
        w2 = w1;
        w1 = w;
        return static_cast<float>(y);
    }
};

}  // namespace quorbel
