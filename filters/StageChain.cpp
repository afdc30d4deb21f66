// Design side of the stage chain: building, normalising, the response.
// The per-sample loop is in StageChainProcess.cpp.
#include "filters/StageChain.h"

#include <cmath>

#include "filters/ComplexDivide.h"
#include "filters/UnorderedEqual.h"

namespace quorbel::filters {

namespace {

// A record is single when all four parts of pole2 and zero2 are zero; a NaN
// part counts as zero, so a NaN record still yields a first-order stage.
bool holdsSingleRealRoot(const RootPair& pair) {
    return unorderedEqual(pair.pole2.real(), 0.0) && unorderedEqual(pair.pole2.imag(), 0.0) &&
           unorderedEqual(pair.zero2.real(), 0.0) && unorderedEqual(pair.zero2.imag(), 0.0);
}

}  // namespace

void StageChain::build(const RootLayout& layout) {
    numStages = (layout.rootCount + 1) / 2;
    for (int i = 0; i < numStages; ++i) {
        const RootPair& pair = layout.pairs[i];
        if (holdsSingleRealRoot(pair)) {
            stages[i].fromRealRoot(pair.pole1, pair.zero1);
        } else {
            stages[i].fromRootPair(pair.pole1, pair.zero1, pair.pole2, pair.zero2);
        }
    }
    if (numStages == 0) {
        return;
    }
    const Complex h = response(layout.normalW * 0.15915494309189535);
    const double scale = layout.normalGain / std::hypot(h.real(), h.imag());
    stages[0].scaleNumerator(scale);
}

namespace {

// e^(-i w) at w = 2 pi f, the cosine and sine of the rounded angle. The
// designs normalise at f = 0 and f = 1/2 (DC and Nyquist): there the values
// are known, correctly rounded, without four calls into libm at every
// redesign. (Some libms are a few ulps off the sine at Nyquist, about 1e-16,
// which a magnitude taken with hypot never sees.)
Complex unitPhasor(double angle) {
    if (angle == 0.0) return {1.0, angle};
    if (angle == -3.141592653589793) return {-1.0, -1.2246467991473532e-16};
    if (angle == -6.283185307179586) return {1.0, 2.4492935982947064e-16};
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

Complex StageChain::response(double normalisedFrequency) const {
    const double f = normalisedFrequency;
    const Complex e1 = unitPhasor(f * -6.283185307179586);
    const Complex e2 = unitPhasor(f * -12.566370614359172);

    Complex numerator(1.0, 0.0);
    Complex denominator(1.0, 0.0);
    for (int i = 0; i < numStages; ++i) {
        const SosStage& s = stages[i];
        const Complex top((s.b0 + s.b1 * e1.real()) + s.b2 * e2.real(), s.b1 * e1.imag() + s.b2 * e2.imag());
        const Complex bottom((1.0 + s.a1 * e1.real()) + s.a2 * e2.real(), s.a1 * e1.imag() + s.a2 * e2.imag());
        numerator = complexMultiply(numerator, top);
        denominator = complexMultiply(denominator, bottom);
    }
    return complexDivide(numerator, denominator);
}

}  // namespace quorbel::filters
