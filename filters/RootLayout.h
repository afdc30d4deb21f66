#pragma once
// A counted list of pole/zero records with the point at which the chain
// built from them is normalised.

#include <cstdint>

#include "filters/RootPair.h"

namespace quorbel::filters {

// Record i holds roots 2i and 2i+1; (rootCount + 1) / 2 records are in use.
// The layout does not own its records: the design core it lives in does.
struct RootLayout {
    std::int32_t rootCount = 0;
    std::int32_t capacity = 0;  // roots the storage can hold
    RootPair* pairs = nullptr;
    double normalW = 0.0;     // radians per sample, 0 to pi
    double normalGain = 0.0;  // magnitude the chain must have at normalW

    int pairCount() const { return (rootCount + 1) / 2; }

    // The order a prototype fills for a requested one: within 1 and the
    // capacity, so a fill never writes past the storage.
    int fittingOrder(int order) const { return order < 1 ? 1 : (order > capacity ? capacity : order); }

    void clear() { rootCount = 0; }
    // Writes {pole, conj(pole), zero, conj(zero)} as the next record.
    void addConjugatePair(Complex pole, Complex zero) {
        pairs[rootCount / 2] = RootPair{pole, complexConjugate(pole), zero, complexConjugate(zero)};
        rootCount += 2;
    }
    // Writes {pole, (0,0), zero, (0,0)} as the next record; at most once per
    // fill, after all conjugate pairs.
    void addRealRoot(Complex pole, Complex zero) {
        pairs[rootCount / 2] = RootPair{pole, Complex(0.0, 0.0), zero, Complex(0.0, 0.0)};
        rootCount += 1;
    }
};

}  // namespace quorbel::filters
