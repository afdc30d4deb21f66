#include "filters/SosStage.h"

#include "filters/UnorderedEqual.h"

namespace quorbel::filters {

namespace {

// (1 - r1 z^-1)(1 - r2 z^-1) = 1 + c1 z^-1 + c2 z^-2. A zero (or NaN)
// imaginary part means two real roots; otherwise r2 is conj(r1) and not read.
void quadraticFromRoots(Complex r1, Complex r2, double& c1, double& c2) {
    if (unorderedEqual(r1.imag(), 0.0)) {
        c1 = -(r1.real() + r2.real());
        c2 = r1.real() * r2.real();
    } else {
        c1 = r1.real() * -2.0;
        c2 = r1.real() * r1.real() + r1.imag() * r1.imag();
    }
}

}  // namespace

void SosStage::fromRealRoot(Complex pole, Complex zero) {
    a0 = 1.0;
    a1 = -pole.real();
    a2 = 0.0;
    b0 = -zero.real();
    b1 = 1.0;
    b2 = 0.0;
}

void SosStage::fromRootPair(Complex pole1, Complex zero1, Complex pole2, Complex zero2) {
    quadraticFromRoots(pole1, pole2, a1, a2);
    quadraticFromRoots(zero1, zero2, b1, b2);
    a0 = 1.0;
    b0 = 1.0;
}

void SosStage::scaleNumerator(double factor) {
    b0 = b0 * factor;
    b1 = b1 * factor;
    b2 = b2 * factor;
}

}  // namespace quorbel::filters
