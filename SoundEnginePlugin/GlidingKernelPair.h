#pragma once
// Two gliding bands side by side, one per lane: bands 1 and 4 in a two-lane
// double vector, bands 2 and 3 in the first two lanes of a float vector,
// whose other two lanes hold zeros and stay zero.

#include "SoundEnginePlugin/GlidingKernel.h"
#include "SoundEnginePlugin/SampleVectors.h"

namespace quorbel {

// One lane of a pair, to a band or from it: what a run changes, the count
// of its steps and the history. The rest (the line, the weight, the share)
// stays during a run as pairOf took it from the band, so a lane is only ever
// stored to, or loaded again from, the band it was built from.
template <typename Vector, typename Kernel>
void loadGlidingLane(GlidingRecursion<Vector>& pair, int lane, const Kernel& band)
{
    pair.steps[lane] = band.steps;
    pair.x1[lane] = band.x1;
    pair.x2[lane] = band.x2;
    pair.y1[lane] = band.y1;
    pair.y2[lane] = band.y2;
}

template <typename Vector, typename Kernel>
void storeGlidingLane(const GlidingRecursion<Vector>& pair, int lane, Kernel& band)
{
    band.steps = pair.steps[lane];
    band.x1 = pair.x1[lane];
    band.x2 = pair.x2[lane];
    band.y1 = pair.y1[lane];
    band.y2 = pair.y2[lane];
}

// Both lanes at once, each vector built from its two values.
template <typename Pair, typename Kernel>
Pair pairOf(const Kernel& first, const Kernel& second)
{
    using Vector = decltype(Pair{}.x1);
    const auto both = [](auto a, auto b) { return Vector{a, b}; };
    Pair pair{};
    pair.from = {both(first.from.b0, second.from.b0), both(first.from.b1, second.from.b1),
                 both(first.from.b2, second.from.b2), both(first.from.a1, second.from.a1),
                 both(first.from.a2, second.from.a2)};
    pair.delta = {both(first.delta.b0, second.delta.b0), both(first.delta.b1, second.delta.b1),
                  both(first.delta.b2, second.delta.b2), both(first.delta.a1, second.delta.a1),
                  both(first.delta.a2, second.delta.a2)};
    pair.origin = both(first.origin, second.origin);
    pair.steps = both(first.steps, second.steps);
    pair.perStep = both(first.perStep, second.perStep);
    pair.slope = both(first.slope, second.slope);
    pair.curve2 = both(first.curve2, second.curve2);
    pair.curve3 = both(first.curve3, second.curve3);
    pair.x1 = both(first.x1, second.x1);
    pair.x2 = both(first.x2, second.x2);
    pair.y1 = both(first.y1, second.y1);
    pair.y2 = both(first.y2, second.y2);
    pair.wetFrom = both(first.wetFrom, second.wetFrom);
    pair.wetDelta = both(first.wetDelta, second.wetDelta);
    return pair;
}

struct GlidingButterworthPair : GlidingRecursion<Double2> {
    static GlidingButterworthPair of(const GlidingButterworth& first, const GlidingButterworth& second)
    {
        return pairOf<GlidingButterworthPair>(first, second);
    }
    void store(GlidingButterworth& first, GlidingButterworth& second) const
    {
        storeLane(0, first);
        storeLane(1, second);
    }
    // The bias is not the pair's: it stays with the bands.
    void storeLane(int lane, GlidingButterworth& band) const { storeGlidingLane(*this, lane, band); }
    void loadLane(int lane, const GlidingButterworth& band) { loadGlidingLane(*this, lane, band); }

    [[gnu::always_inline]] Double2 stepVector(Double2 x) { return advance(x); }

    // GlidingButterworth::step on each lane.
    [[gnu::always_inline]] void step(float& first, float& second)
    {
        const Double2 out = stepVector(Double2{static_cast<double>(first), static_cast<double>(second)});
        first = static_cast<float>(out[0]);
        second = static_cast<float>(out[1]);
    }
};

struct FadingButterworthPair : GlidingButterworthPair {
    static FadingButterworthPair of(const GlidingButterworth& first, const GlidingButterworth& second)
    {
        return pairOf<FadingButterworthPair>(first, second);
    }

    [[gnu::always_inline]] Double2 stepVector(Double2 x) { return advanceFading(x); }

    // FadingButterworth::step on each lane.
    [[gnu::always_inline]] void step(float& first, float& second)
    {
        const Double2 out = stepVector(Double2{static_cast<double>(first), static_cast<double>(second)});
        first = static_cast<float>(out[0]);
        second = static_cast<float>(out[1]);
    }
};

struct GlidingPeakingPair : GlidingRecursion<Float4> {
    static GlidingPeakingPair of(const GlidingPeaking& first, const GlidingPeaking& second)
    {
        return pairOf<GlidingPeakingPair>(first, second);
    }
    void store(GlidingPeaking& first, GlidingPeaking& second) const
    {
        storeLane(0, first);
        storeLane(1, second);
    }
    void storeLane(int lane, GlidingPeaking& band) const { storeGlidingLane(*this, lane, band); }
    void loadLane(int lane, const GlidingPeaking& band) { loadGlidingLane(*this, lane, band); }

    [[gnu::always_inline]] Float4 stepVector(Float4 x) { return advance(x); }
    // Its output of two steps before: its own y2, as at rest.
    Float4 outputTwoBefore() const { return y2; }

    // GlidingPeaking::step on each lane.
    [[gnu::always_inline]] void step(float& first, float& second)
    {
        const Float4 out = stepVector(Float4{first, second});
        first = out[0];
        second = out[1];
    }
};

struct FadingPeakingPair : GlidingPeakingPair {
    static FadingPeakingPair of(const GlidingPeaking& first, const GlidingPeaking& second)
    {
        return pairOf<FadingPeakingPair>(first, second);
    }

    // The band's outputs, mixed, which the bands after it take: those of the
    // step before and of the one before that.
    Float4 out1{};
    Float4 out2{};
    Float4 outputTwoBefore() const { return out2; }

    [[gnu::always_inline]] Float4 stepVector(Float4 x)
    {
        const Float4 out = advanceFading(x);
        out2 = out1;
        out1 = out;
        return out;
    }

    // FadingPeaking::step on each lane.
    [[gnu::always_inline]] void step(float& first, float& second)
    {
        const Float4 out = stepVector(Float4{first, second});
        first = out[0];
        second = out[1];
    }
};

}  // namespace quorbel
