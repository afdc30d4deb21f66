#pragma once
// Bilinear transforms with prewarping from an analog prototype layout into a
// digital layout: the prototype's 1 rad/s lands on the cutoff fc (cycles per
// sample).

#include "filters/Complex.h"
#include "filters/RootLayout.h"

namespace quorbel::filters {

// s -> z = (1 + f s) / (1 - f s), f = tan(pi fc); infinity -> -1.
// Keeps the prototype's character: low pass stays low pass, low shelf stays
// low shelf, and the normalisation frequency is kept.
struct BilinearLowPassMap {
    double prewarp = 0.0;

    Complex transform(Complex s) const;
    void map(double fc, const RootLayout& analog, RootLayout& digital);
};

// s -> z = -(1 + f s) / (1 - f s), f = 1 / tan(pi fc); infinity -> +1.
// Mirrors the frequency axis: low pass becomes high pass, low shelf becomes
// high shelf, and the normalisation frequency w becomes pi - w.
struct BilinearHighPassMap {
    double prewarp = 0.0;

    Complex transform(Complex s) const;
    void map(double fc, const RootLayout& analog, RootLayout& digital);
};

}  // namespace quorbel::filters
