/*
 * Packs two kernels into two-lane vectors, runs the shared recursion on both at once and unpacks
 * their memory afterwards; the kernels given to of keep their old state until store or storeLane
 * writes to them.
 */
#pragma once
// Bands 1 and 4 side by side, one per lane, when both run in a block.

#include "SoundEnginePlugin/ButterworthKernel.h"
#include "SoundEnginePlugin/SampleVectors.h"

namespace quorbel {

struct ButterworthKernelPair : ButterworthRecursion<Double2> {
    static ButterworthKernelPair of(const ButterworthKernel& first, const ButterworthKernel& second)
    {
        // Starts uninitialised, so a field added to the recursion must be filled here too.
        ButterworthKernelPair pair;
        pair.a1 = Double2{first.a1, second.a1};
        pair.a2 = Double2{first.a2, second.a2};
        pair.b0 = Double2{first.b0, second.b0};
        pair.b1 = Double2{first.b1, second.b1};
        pair.b2 = Double2{first.b2, second.b2};
        pair.w1 = Double2{first.w1, second.w1};
        pair.w2 = Double2{first.w2, second.w2};
        pair.w3 = Double2{first.w3, second.w3};
        pair.w4 = Double2{first.w4, second.w4};
        pair.bias = Double2{first.bias, second.bias};
        return pair;
    }

    void store(ButterworthKernel& first, ButterworthKernel& second) const
    {
        storeLane(0, first);
        storeLane(1, second);
    }

    // One lane's memory and bias, to a band or from it.
    void storeLane(int lane, ButterworthKernel& band) const
    {
        // Stepping never changes the coefficients, so they are not copied back, and loadLane
        // likewise keeps those that of set.
        band.w1 = w1[lane];
        band.w2 = w2[lane];
        band.w3 = w3[lane];
        band.w4 = w4[lane];
        band.bias = bias[lane];
    }
    void loadLane(int lane, const ButterworthKernel& band)
    {
        w1[lane] = band.w1;
        w2[lane] = band.w2;
        w3[lane] = band.w3;
        w4[lane] = band.w4;
        bias[lane] = band.bias;
    }

    // The outputs stay in double; a caller wanting float samples rounds each lane itself.
    Double2 stepVector(Double2 x) { return ButterworthRecursion::step(x); }

    // ButterworthKernel::step on each lane.
    void step(float& first, float& second)
    {
        // Neither lane sees the other's output, so second cannot be first's result for this same
        // sample.
        const Double2 y = ButterworthRecursion::step(Double2{static_cast<double>(first), static_cast<double>(second)});
        first = static_cast<float>(y[0]);
        second = static_cast<float>(y[1]);
    }
};

}  // namespace quorbel
