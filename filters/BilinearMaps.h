#pragma once
// Bilinear transforms with prewarping from an analog prototype layout into a
// digital layout: the prototype's 1 rad/s lands on the cutoff fc (cycles per
// sample). The transforms of single roots are inline: the direct
// second-order designs map their roots with them.

#include <cmath>
#include <limits>

#include "filters/Complex.h"
#include "filters/ComplexDivide.h"
#include "filters/MathConstants.h"
#include "filters/RootLayout.h"
#include "filters/UnorderedEqual.h"

namespace quorbel::filters {

// Unordered comparisons: a NaN part counts as matching, so (NaN, 0) and
// (NaN, NaN) map like the point at infinity.
inline bool isPointAtInfinity(Complex s) {
    return unorderedEqual(s.real(), std::numeric_limits<double>::infinity()) && unorderedEqual(s.imag(), 0.0);
}

// s -> z = (1 + f s) / (1 - f s), f = tan(pi fc); infinity -> -1.
// Keeps the prototype's character: low pass stays low pass, low shelf stays
// low shelf, and the normalisation frequency is kept.
struct BilinearLowPassMap {
    double prewarp = 0.0;

    static double prewarpFor(double fc) { return std::tan(fc * kPi); }
    static constexpr double digitalNormalW(double analogNormalW) { return analogNormalW; }

    Complex transform(Complex s) const {
        if (isPointAtInfinity(s)) {
            return {-1.0, 0.0};
        }
        const double f = prewarp;
        const double re = s.real();
        const double im = s.imag();
        return complexDivide(Complex(re * f + 1.0, im * f), Complex(1.0 - re * f, -(im * f)));
    }

    void map(double fc, const RootLayout& analog, RootLayout& digital);
};

// s -> z = -(1 + f s) / (1 - f s), f = 1 / tan(pi fc); infinity -> +1.
// Mirrors the frequency axis: low pass becomes high pass, low shelf becomes
// high shelf, and the normalisation frequency w becomes pi - w.
struct BilinearHighPassMap {
    double prewarp = 0.0;

    static double prewarpFor(double fc) { return 1.0 / std::tan(fc * kPi); }
    static constexpr double digitalNormalW(double analogNormalW) { return kPi - analogNormalW; }

    Complex transform(Complex s) const {
        if (isPointAtInfinity(s)) {
            return {1.0, 0.0};
        }
        const double f = prewarp;
        const double re = s.real();
        const double im = s.imag();
        return complexDivide(Complex(-(f * re + 1.0), -(f * im)), Complex(1.0 - f * re, -(f * im)));
    }

    void map(double fc, const RootLayout& analog, RootLayout& digital);
};

}  // namespace quorbel::filters
