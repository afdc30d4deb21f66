#pragma once
// Two gliding bands side by side, one per lane: bands 1 and 4 in a two-lane
// double vector, bands 2 and 3 in the first two lanes of a float vector,
// whose other two lanes hold zeros and stay zero.

#include "SoundEnginePlugin/GlidingKernel.h"
#include "SoundEnginePlugin/SampleVectors.h"

namespace quorbel {

template <typename Vector, typename Kernel>
void packGliding(GlidingRecursion<Vector>& pair, const Kernel& first, const Kernel& second)
{
    const auto pack = [](auto a, auto b) { return Vector{a, b}; };
    const auto packCoefficients = [&](const auto& a, const auto& b) {
        return SectionCoefficients<Vector>{pack(a.b0, b.b0), pack(a.b1, b.b1), pack(a.b2, b.b2), pack(a.a1, b.a1),
                                           pack(a.a2, b.a2)};
    };
    pair.now = packCoefficients(first.now, second.now);
    pair.delta = packCoefficients(first.delta, second.delta);
    pair.x1 = pack(first.x1, second.x1);
    pair.x2 = pack(first.x2, second.x2);
    pair.y1 = pack(first.y1, second.y1);
    pair.y2 = pack(first.y2, second.y2);
    pair.wet = pack(first.wet, second.wet);
    pair.wetDelta = pack(first.wetDelta, second.wetDelta);
}

template <typename Vector, typename Kernel>
void unpackGliding(const GlidingRecursion<Vector>& pair, int lane, Kernel& band)
{
    const auto lanes = [lane](const SectionCoefficients<Vector>& c, auto& into) {
        into = {c.b0[lane], c.b1[lane], c.b2[lane], c.a1[lane], c.a2[lane]};
    };
    lanes(pair.now, band.now);
    lanes(pair.delta, band.delta);
    band.x1 = pair.x1[lane];
    band.x2 = pair.x2[lane];
    band.y1 = pair.y1[lane];
    band.y2 = pair.y2[lane];
    band.wet = pair.wet[lane];
    band.wetDelta = pair.wetDelta[lane];
}

struct GlidingButterworthPair : GlidingRecursion<Double2> {
    Double2 bias;

    static GlidingButterworthPair of(const GlidingButterworth& first, const GlidingButterworth& second)
    {
        GlidingButterworthPair pair;
        packGliding(pair, first, second);
        pair.bias = Double2{first.bias, second.bias};
        return pair;
    }

    void store(GlidingButterworth& first, GlidingButterworth& second) const
    {
        unpackGliding(*this, 0, first);
        unpackGliding(*this, 1, second);
        first.bias = bias[0];
        second.bias = bias[1];
    }

    // GlidingButterworth::step on each lane.
    void step(float& first, float& second)
    {
        bias = -bias;
        const Double2 x{static_cast<double>(first), static_cast<double>(second)};
        const Double2 out = advance(x, x + bias);
        first = static_cast<float>(out[0]);
        second = static_cast<float>(out[1]);
    }
};

struct GlidingPeakingPair : GlidingRecursion<Float4> {
    static GlidingPeakingPair of(const GlidingPeaking& first, const GlidingPeaking& second)
    {
        GlidingPeakingPair pair;
        packGliding(pair, first, second);
        return pair;
    }

    void store(GlidingPeaking& first, GlidingPeaking& second) const
    {
        unpackGliding(*this, 0, first);
        unpackGliding(*this, 1, second);
    }

    // GlidingPeaking::step on each lane.
    void step(float& first, float& second)
    {
        const Float4 x{first, second};
        const Float4 out = advance(x, x);
        first = out[0];
        second = out[1];
    }
};

}  // namespace quorbel
