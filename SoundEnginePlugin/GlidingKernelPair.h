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

template <typename Vector, typename Kernel>
void loadGlidingLane(GlidingRecursion<Vector>& pair, int lane, const Kernel& band)
{
    const auto lanes = [lane](SectionCoefficients<Vector>& c, const auto& from) {
        c.b0[lane] = from.b0;
        c.b1[lane] = from.b1;
        c.b2[lane] = from.b2;
        c.a1[lane] = from.a1;
        c.a2[lane] = from.a2;
    };
    lanes(pair.now, band.now);
    lanes(pair.delta, band.delta);
    pair.x1[lane] = band.x1;
    pair.x2[lane] = band.x2;
    pair.y1[lane] = band.y1;
    pair.y2[lane] = band.y2;
    pair.wet[lane] = band.wet;
    pair.wetDelta[lane] = band.wetDelta;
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

    // One lane's whole state, to a band or from it.
    void storeLane(int lane, GlidingButterworth& band) const
    {
        unpackGliding(*this, lane, band);
        band.bias = bias[lane];
    }
    void loadLane(int lane, const GlidingButterworth& band)
    {
        loadGlidingLane(*this, lane, band);
        bias[lane] = band.bias;
    }

    Double2 stepVector(Double2 x)
    {
        bias = -bias;
        return advance(x, x + bias);
    }

    // GlidingButterworth::step on each lane.
    void step(float& first, float& second)
    {
        const Double2 out = stepVector(Double2{static_cast<double>(first), static_cast<double>(second)});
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

    void storeLane(int lane, GlidingPeaking& band) const { unpackGliding(*this, lane, band); }
    void loadLane(int lane, const GlidingPeaking& band) { loadGlidingLane(*this, lane, band); }

    // The band's outputs, mixed, which the bands after it take: the output
    // of the step before and of the one before that.
    Float4 out1{};
    Float4 out2{};
    Float4 outputTwoBefore() const { return out2; }

    Float4 stepVector(Float4 x)
    {
        const Float4 out = advance(x, x);
        out2 = out1;
        out1 = out;
        return out;
    }

    // GlidingPeaking::step on each lane.
    void step(float& first, float& second)
    {
        const Float4 out = advance(Float4{first, second}, Float4{first, second});
        first = out[0];
        second = out[1];
    }
};

}  // namespace quorbel
