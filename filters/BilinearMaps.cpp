#include "filters/BilinearMaps.h"

namespace quorbel::filters {

namespace {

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

void BilinearLowPassMap::map(double fc, const RootLayout& analog, RootLayout& digital) {
    digital.clear();
    prewarp = prewarpFor(fc);
    mapRecords(*this, analog, digital);
    digital.normalGain = analog.normalGain;
    digital.normalW = digitalNormalW(analog.normalW);
}

void BilinearHighPassMap::map(double fc, const RootLayout& analog, RootLayout& digital) {
    digital.clear();
    prewarp = prewarpFor(fc);
    mapRecords(*this, analog, digital);
    digital.normalGain = analog.normalGain;
    digital.normalW = digitalNormalW(analog.normalW);
}

}  // namespace quorbel::filters
