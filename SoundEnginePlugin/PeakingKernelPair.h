#pragma once
// Bands 2 and 3 side by side, in the first two lanes, when both run in a
// block. The other two lanes hold zeros and stay zero.

#include "SoundEnginePlugin/PeakingKernel.h"
#include "SoundEnginePlugin/SampleVectors.h"

namespace quorbel {

struct PeakingKernelPair : PeakingRecursion<Float4> {
    static PeakingKernelPair of(const PeakingKernel& first, const PeakingKernel& second)
    {
        PeakingKernelPair pair;
        pair.b0 = Float4{first.b0, second.b0};
        pair.b1 = Float4{first.b1, second.b1};
        pair.b2 = Float4{first.b2, second.b2};
        pair.a1 = Float4{first.a1, second.a1};
        pair.a2 = Float4{first.a2, second.a2};
        pair.x1 = Float4{first.x1, second.x1};
        pair.x2 = Float4{first.x2, second.x2};
        pair.y1 = Float4{first.y1, second.y1};
        pair.y2 = Float4{first.y2, second.y2};
        return pair;
    }

    void store(PeakingKernel& first, PeakingKernel& second) const
    {
        storeLane(0, first);
        storeLane(1, second);
    }

    // One lane's history, to a band or from it.
    void storeLane(int lane, PeakingKernel& band) const
    {
        band.x1 = x1[lane];
        band.x2 = x2[lane];
        band.y1 = y1[lane];
        band.y2 = y2[lane];
    }
    void loadLane(int lane, const PeakingKernel& band)
    {
        x1[lane] = band.x1;
        x2[lane] = band.x2;
        y1[lane] = band.y1;
        y2[lane] = band.y2;
    }

    Float4 stepVector(Float4 x) { return PeakingRecursion::step(x); }
    // Its output of two steps before, which is its own y2.
    Float4 outputTwoBefore() const { return y2; }

    // PeakingKernel::step on each lane.
    void step(float& first, float& second)
    {
        const Float4 y = PeakingRecursion::step(Float4{first, second});
        first = y[0];
        second = y[1];
    }
};

}  // namespace quorbel
