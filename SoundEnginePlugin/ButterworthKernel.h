#pragma once
// A Butterworth band as the band chain runs it at rest: the one stage of its
// chain and its memory.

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
    T w3;    // and the two before those: with w1 and w2 they give back the
    T w4;    // last two inputs and outputs, which a change of coefficients needs
    T bias;  // the alternating bias, with its current sign

    // One sample through the stage: the operations of the stage chain's own
    // loop, in its order, Direct Form II with the bias flipped first.
    T step(T x)
    {
        bias = -bias;
        const T w = ((x - a1 * w1) - a2 * w2) + bias;
        const T y = (b1 * w1 + b0 * w) + b2 * w2;
        w4 = w3;
        w3 = w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// The last two inputs and outputs of a band, in double: what the band's next
// outputs depend on whatever its coefficients. The inputs are the band's
// inputs with the bias added, which is what its recursion takes.
struct SectionHistory {
    double x1;
    double x2;
    double y1;
    double y2;
};

struct ButterworthKernel : ButterworthRecursion<double> {
    static ButterworthKernel of(const filters::SosStage& stage, const filters::ChannelState& channel)
    {
        const filters::SectionState& section = channel.sections[0];
        return {{stage.a1, stage.a2, stage.b0, stage.b1, stage.b2, section.w1, section.w2, 0.0, 0.0, channel.bias}};
    }

    // The memory back into the channel.
    void storeState(filters::ChannelState& channel) const
    {
        channel.sections[0] = filters::SectionState{w1, w2};
        channel.bias = bias;
    }

    void setCoefficients(const filters::SosStage& stage)
    {
        a1 = stage.a1;
        a2 = stage.a2;
        b0 = stage.b0;
        b1 = stage.b1;
        b2 = stage.b2;
    }

    void clearMemory() { w1 = w2 = w3 = w4 = 0.0; }

    // A memory that a NaN or an infinity reached becomes silence: it would
    // stay so until cleared. The bias is no memory of the signal and goes on.
    void clearNonFiniteMemory()
    {
        if (!std::isfinite(w1) || !std::isfinite(w2) || !std::isfinite(w3) || !std::isfinite(w4)) clearMemory();
    }

    // The inputs and outputs the memory came from, under these coefficients:
    // x[n] = w[n] + a1 w[n-1] + a2 w[n-2], y[n] = b0 w[n] + b1 w[n-1] + b2 w[n-2].
    SectionHistory history() const
    {
        return {(w1 + a1 * w2) + a2 * w3, (w2 + a1 * w3) + a2 * w4, (b0 * w1 + b1 * w2) + b2 * w3,
                (b0 * w2 + b1 * w3) + b2 * w4};
    }

    // The memory that gives back `h` under these coefficients, so that the
    // band goes on exactly as a Direct Form I section with that history
    // would. False, with the memory untouched, when no memory of moderate
    // size does: numerator and denominator (nearly) share a root, as in a
    // shelf at 0 dB, whose Direct Form II memory cannot hold a history whose
    // outputs differ from its inputs.
    bool takeHistory(const SectionHistory& h);
    // The memory that gives back all four values of `h`, when one does.
    bool solveHistory(const SectionHistory& h);

    // In double, the result rounded to float.
    float step(float sample)
    {
        return static_cast<float>(ButterworthRecursion::step(static_cast<double>(sample)));
    }
};

}  // namespace quorbel
