#include "filters/ButterworthShelfPrototype.h"

#include <cmath>

#include "filters/MathConstants.h"
#include "filters/UnorderedEqual.h"

namespace quorbel::filters {

ButterworthShelfPrototype::ButterworthShelfPrototype(RootPair* storage, std::int32_t rootCapacity) {
    capacity = rootCapacity;
    pairs = storage;
    normalW = kNormalW;
    normalGain = kNormalGain;
}

void ButterworthShelfPrototype::design(int order, double gainDb) {
    // A NaN gain with an unchanged order keeps the roots held.
    if (order == cachedOrder && unorderedEqual(gainDb, cachedGainDb)) {
        return;
    }
    cachedOrder = order;
    clear();
    cachedGainDb = gainDb;

    const int n = fittingOrder(order);
    const double k = 1.0 / static_cast<double>(2 * n);
    const double g = std::pow(10.0, (gainDb * 0.05) * k);
    // Negative radii: the products are formed directly, the angle lies
    // strictly inside (0, pi/2), so pole1 and zero1 land in the lower left
    // quadrant and their conjugates in the upper left one.
    const double poleRadius = -1.0 / g;
    const double zeroRadius = -g;
    for (int i = 0; i < n / 2; ++i) {
        double c = angleCosine;
        double s = angleSine;
        if (i != 0 || angleOrder != n) {
            const double theta = (0.5 - static_cast<double>(2 * i + 1) * k) * kPi;
            c = std::cos(theta);
            s = std::sin(theta);
            if (i == 0) {
                angleOrder = n;
                angleCosine = c;
                angleSine = s;
            }
        }
        addConjugatePair(Complex(poleRadius * c, poleRadius * s), Complex(zeroRadius * c, zeroRadius * s));
    }
    if (n % 2 != 0) {
        addRealRoot(Complex(poleRadius, 0.0), Complex(zeroRadius, 0.0));
    }
}

}  // namespace quorbel::filters
