#pragma once
// One second-order stage: (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
// Inline: the direct second-order designs build their stage with the same
// code as the chain's build.

#include "filters/Complex.h"
#include "filters/UnorderedEqual.h"

namespace quorbel::filters {

// (1 - r1 z^-1)(1 - r2 z^-1) = 1 + c1 z^-1 + c2 z^-2. A zero (or NaN)
// imaginary part means two real roots; otherwise r2 is conj(r1) and not read.
inline void quadraticFromRoots(Complex r1, Complex r2, double& c1, double& c2) {
    if (unorderedEqual(r1.imag(), 0.0)) {
        c1 = -(r1.real() + r2.real());
        c2 = r1.real() * r2.real();
    } else {
        c1 = r1.real() * -2.0;
        c2 = r1.real() * r1.real() + r1.imag() * r1.imag();
    }
}

// Stored in the order a0, a1, a2, b1, b2, b0. a0 is always 1 and neither
// processing nor the response reads it.
struct SosStage {
    double a0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double b0 = 0.0;

    // First order: (z^-1 - z.re) / (1 - p.re z^-1). The numerator is written
    // with b1 = 1, so on the unit circle it has the magnitude of
    // 1 - z.re z^-1 but not its phase.
    void fromRealRoot(Complex pole, Complex zero) {
        a0 = 1.0;
        a1 = -pole.real();
        a2 = 0.0;
        b0 = -zero.real();
        b1 = 1.0;
        b2 = 0.0;
    }

    // Second order from a record's two poles and two zeros.
    void fromRootPair(Complex pole1, Complex zero1, Complex pole2, Complex zero2) {
        quadraticFromRoots(pole1, pole2, a1, a2);
        quadraticFromRoots(zero1, zero2, b1, b2);
        a0 = 1.0;
        b0 = 1.0;
    }

    void scaleNumerator(double factor) {
        b0 = b0 * factor;
        b1 = b1 * factor;
        b2 = b2 * factor;
    }
};

}  // namespace quorbel::filters
