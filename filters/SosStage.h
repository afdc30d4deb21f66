#pragma once
// One second-order stage: (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).

#include "filters/Complex.h"

namespace quorbel::filters {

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
    void fromRealRoot(Complex pole, Complex zero);
    // Second order from a record's two poles and two zeros.
    void fromRootPair(Complex pole1, Complex zero1, Complex pole2, Complex zero2);
    void scaleNumerator(double factor);
};

}  // namespace quorbel::filters
