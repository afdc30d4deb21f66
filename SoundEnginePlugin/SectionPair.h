#pragma once
// Two bands of one kind side by side at rest, one per lane: the Butterworth
// bands in a two-lane double vector, the bells in the first two lanes of a
// float vector, whose other two lanes hold zeros and stay zero.

#include "SoundEnginePlugin/DirectFormMemory.h"
#include "SoundEnginePlugin/SampleVectors.h"
#include "SoundEnginePlugin/Section.h"

namespace quorbel {

template <typename V, typename T>
DirectForm2Memory<V> pairOf(const DirectForm2Memory<T>& a, const DirectForm2Memory<T>& b)
{
    return {V{a.w1, b.w1}, V{a.w2, b.w2}, V{a.w3, b.w3}, V{a.w4, b.w4}, V{a.bias, b.bias}};
}
template <typename V, typename T>
DirectForm1Memory<V> pairOf(const DirectForm1Memory<T>& a, const DirectForm1Memory<T>& b)
{
    return {V{a.x1, b.x1}, V{a.x2, b.x2}, V{a.y1, b.y1}, V{a.y2, b.y2}};
}
template <typename V, typename T>
SectionCoefficients<V> pairOf(const SectionCoefficients<T>& a, const SectionCoefficients<T>& b)
{
    return {V{a.b0, b.b0}, V{a.b1, b.b1}, V{a.b2, b.b2}, V{a.a1, b.a1}, V{a.a2, b.a2}};
}

template <typename V, typename T>
void storeLane(const DirectForm2Memory<V>& pair, int lane, DirectForm2Memory<T>& band)
{
    band = {pair.w1[lane], pair.w2[lane], pair.w3[lane], pair.w4[lane], pair.bias[lane]};
}
template <typename V, typename T>
void loadLane(DirectForm2Memory<V>& pair, int lane, const DirectForm2Memory<T>& band)
{
    pair.w1[lane] = band.w1;
    pair.w2[lane] = band.w2;
    pair.w3[lane] = band.w3;
    pair.w4[lane] = band.w4;
    pair.bias[lane] = band.bias;
}
template <typename V, typename T>
void storeLane(const DirectForm1Memory<V>& pair, int lane, DirectForm1Memory<T>& band)
{
    band = {pair.x1[lane], pair.x2[lane], pair.y1[lane], pair.y2[lane]};
}
template <typename V, typename T>
void loadLane(DirectForm1Memory<V>& pair, int lane, const DirectForm1Memory<T>& band)
{
    pair.x1[lane] = band.x1;
    pair.x2[lane] = band.x2;
    pair.y1[lane] = band.y1;
    pair.y2[lane] = band.y2;
}

// `Vector` holds two values of the band's type `T`; the memory is the band's
// kind of memory, over vectors.
template <typename Vector, class Band>
struct SectionPair;

template <typename Vector, typename T, template <typename> class Memory>
struct SectionPair<Vector, Section<T, Memory<T>>> {
    using Band = Section<T, Memory<T>>;
    Section<Vector, Memory<Vector>> section;

    static SectionPair of(const Band& first, const Band& second)
    {
        return {{pairOf<Vector>(first.c, second.c), pairOf<Vector>(first.memory, second.memory)}};
    }
    // Only the memory: the coefficients do not change while the pair runs.
    void store(Band& first, Band& second) const
    {
        storeLane(0, first);
        storeLane(1, second);
    }
    void storeLane(int lane, Band& band) const { quorbel::storeLane(section.memory, lane, band.memory); }
    void loadLane(int lane, const Band& band) { quorbel::loadLane(section.memory, lane, band.memory); }

    [[gnu::always_inline]] Vector stepVector(Vector x) { return section.step(x); }
    // Each lane's band's own step.
    [[gnu::always_inline]] void step(float& first, float& second)
    {
        const Vector y = section.step(Vector{static_cast<T>(first), static_cast<T>(second)});
        first = static_cast<float>(y[0]);
        second = static_cast<float>(y[1]);
    }
};

using ButterworthPair = SectionPair<Double2, ButterworthSection>;
using BellPair = SectionPair<Float4, BellSection>;

}  // namespace quorbel
