#include "filters/ButterworthPrototype.h"

#include <cmath>

#include "filters/MathConstants.h"

namespace quorbel::filters {

ButterworthPrototype::ButterworthPrototype(RootPair* storage, std::int32_t rootCapacity) {
    capacity = rootCapacity;
    pairs = storage;
    normalW = kNormalW;
    normalGain = kNormalGain;
}

// Pair i has its pole at angle pi/2 + (2i+1)pi/(2n) and its conjugate; an
// odd order adds the real pole -1. All zeros lie at infinity.
void ButterworthPrototype::design(int order) {
    if (order == cachedOrder) {
        return;
    }
    cachedOrder = order;
    clear();

    const int n = fittingOrder(order);
    const double k = 1.0 / static_cast<double>(2 * n);
    for (int i = 0; i < n / 2; ++i) {
        const double theta = (static_cast<double>(2 * i + 1) * kPi) * k + kPi / 2.0;
        addConjugatePair(Complex(std::cos(theta), std::sin(theta)), kPointAtInfinity);
    }
    if (n % 2 != 0) {
        addRealRoot(Complex(-1.0, 0.0), kPointAtInfinity);
    }
}

}  // namespace quorbel::filters
