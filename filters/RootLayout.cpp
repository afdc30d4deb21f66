/*
 * Appends pole/zero records to storage the caller provides, without checking capacity.
 */
#include "filters/RootLayout.h"

namespace quorbel::filters {

void RootLayout::addConjugatePair(Complex pole, Complex zero) {
    pairs[rootCount / 2] = RootPair{pole, complexConjugate(pole), zero, complexConjugate(zero)};
    rootCount += 2;
}

void RootLayout::addRealRoot(Complex pole, Complex zero) {
    pairs[rootCount / 2] = RootPair{pole, Complex(0.0, 0.0), zero, Complex(0.0, 0.0)};
    // From rootCount 2, this fills record 1 and leaves 3, so pairCount gives 2.
    rootCount += 1;
}

}  // namespace quorbel::filters
