#include "filters/BilinearMaps.h"

#include <cmath>
#include <limits>

#include "filters/ComplexDivide.h"
#include "filters/MathConstants.h"
#include "filters/UnorderedEqual.h"

namespace quorbel::filters {

namespace {

// Unordered comparisons: a NaN part counts as matching, so (NaN, 0) and
// (NaN, NaN) map like the point at infinity.
bool isPointAtInfinity(Complex s) {
    return unorderedEqual(s.real(), std::numeric_limits<double>::infinity()) && unorderedEqual(s.imag(), 0.0);
}

// Images of the zeros, then the poles, of each record; the second entries
// of a digital record are the conjugates of the images.
template <class Map>
void mapRecords(const Map& map, const RootLayout& analog, RootLayout& digital) {
    const int n = analog.rootCount;
    for (int i = 0; i < n / 2; ++i) {
        const Complex zero = map.transform(analog.pairs[i].zero1);
        const Complex pole = map.transform(analog.pairs[i].pole1);
        digital.addConjugatePair(pole, zero);
    }
    if (n % 2 != 0) {
        const Complex zero = map.transform(analog.pairs[n / 2].zero1);
        const Complex pole = map.transform(analog.pairs[n / 2].pole1);
        digital.addRealRoot(pole, zero);
    }
}

}  // namespace

Complex BilinearLowPassMap::transform(Complex s) const {
    if (isPointAtInfinity(s)) {
        return {-1.0, 0.0};
    }
    const double f = prewarp;
    const double re = s.real();
    const double im = s.imag();
    return complexDivide(Complex(re * f + 1.0, im * f), Complex(1.0 - re * f, -(im * f)));
}

void BilinearLowPassMap::map(double fc, const RootLayout& analog, RootLayout& digital) {
    digital.clear();
    prewarp = std::tan(fc * kPi);
    mapRecords(*this, analog, digital);
    digital.normalGain = analog.normalGain;
    digital.normalW = analog.normalW;
}

Complex BilinearHighPassMap::transform(Complex s) const {
    if (isPointAtInfinity(s)) {
        return {1.0, 0.0};
    }
    const double f = prewarp;
    const double re = s.real();
    const double im = s.imag();
    return complexDivide(Complex(-(f * re + 1.0), -(f * im)), Complex(1.0 - f * re, -(f * im)));
}

void BilinearHighPassMap::map(double fc, const RootLayout& analog, RootLayout& digital) {
    digital.clear();
    prewarp = 1.0 / std::tan(fc * kPi);
    mapRecords(*this, analog, digital);
    digital.normalGain = analog.normalGain;
    digital.normalW = kPi - analog.normalW;
}

}  // namespace quorbel::filters
