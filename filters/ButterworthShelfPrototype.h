#pragma once
// The analog Butterworth low-shelf prototype, corner at 1 rad/s.

#include <cstdint>

#include "filters/MathConstants.h"
#include "filters/RootLayout.h"

namespace quorbel::filters {

// Poles at radius 1/g, zeros at radius g, g = 10^(G/20)^(1/(2n)): gain
// g^(2n) = 10^(G/20) at s = 0 and 1 at s = infinity, where the layout is
// normalised (normalW pi, normalGain 1, fixed at construction).
struct ButterworthShelfPrototype : RootLayout {
    static constexpr double kNormalW = kPi;
    static constexpr double kNormalGain = 1.0;

    std::int32_t cachedOrder = -1;  // order of the roots held, -1 for none
    double cachedGainDb = 0.0;      // shelf gain of the roots held; read only once cachedOrder is set

    // The first pair's angle depends on the order alone: its cosine and sine
    // are kept with the order they belong to, so that a change of the gain
    // alone takes one power and no trigonometry.
    std::int32_t angleOrder = -1;  // -1 for none
    double angleCosine = 0.0;
    double angleSine = 0.0;

    ButterworthShelfPrototype(RootPair* storage, std::int32_t rootCapacity);

    // Fills the roots for the given order and gain unless they are already held.
    void design(int order, double gainDb);
};

}  // namespace quorbel::filters
