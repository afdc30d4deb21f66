#include "filters/SecondOrderDesigns.h"

#include <type_traits>

#include "filters/BilinearMaps.h"

namespace quorbel::filters {

namespace {

template <class Map, class Prototype>
void designSecondOrder(const Prototype& analog, double fc, RootLayout& digital, StageChain& chain) {
    constexpr bool kZerosAtInfinity = std::is_same_v<Prototype, ButterworthPrototype>;
    // The prototypes fix their normalisation target at construction, so the
    // response phasors at the digital normalW are constants: DC or Nyquist,
    // both answered from unitPhasor's table, never from the compiler's own
    // cosine, which need not round as the run-time libm does.
    constexpr double kNormalW = Map::digitalNormalW(Prototype::kNormalW);
    constexpr double kNormalGain = Prototype::kNormalGain;
    static_assert(hasKnownPhasors(kNormalW * kCyclesPerRadian), "normalised at DC or Nyquist");
    constexpr ResponsePhasors kPhasors = responsePhasors(kNormalW * kCyclesPerRadian);

    Map map;
    map.prewarp = Map::prewarpFor(fc);
    const RootPair& analogPair = analog.pairs[0];
    // The low-pass prototype's zeros lie at infinity: their image is the
    // constant +-1, and its conjugate is never a single root's marker.
    const Complex zero = map.transform(kZerosAtInfinity ? kPointAtInfinity : analogPair.zero1);
    const Complex pole = map.transform(analogPair.pole1);

    digital.clear();
    digital.addConjugatePair(pole, zero);
    digital.normalGain = kNormalGain;
    digital.normalW = kNormalW;

    chain.numStages = 1;
    SosStage& stage = chain.stages[0];
    const RootPair record{pole, complexConjugate(pole), zero, complexConjugate(zero)};
    if (!kZerosAtInfinity && holdsSingleRealRoot(record)) {
        stage.fromRealRoot(record.pole1, record.zero1);
    } else {
        stage.fromRootPair(record.pole1, record.zero1, record.pole2, record.zero2);
    }
    chain.normalise(kPhasors, kNormalGain);
}

}  // namespace

void designSecondOrderLowPass(const ButterworthPrototype& analog, double fc, RootLayout& digital, StageChain& chain) {
    designSecondOrder<BilinearLowPassMap>(analog, fc, digital, chain);
}

void designSecondOrderHighPass(const ButterworthPrototype& analog, double fc, RootLayout& digital, StageChain& chain) {
    designSecondOrder<BilinearHighPassMap>(analog, fc, digital, chain);
}

void designSecondOrderLowShelf(const ButterworthShelfPrototype& analog, double fc, RootLayout& digital,
                               StageChain& chain) {
    designSecondOrder<BilinearLowPassMap>(analog, fc, digital, chain);
}

void designSecondOrderHighShelf(const ButterworthShelfPrototype& analog, double fc, RootLayout& digital,
                                StageChain& chain) {
    designSecondOrder<BilinearHighPassMap>(analog, fc, digital, chain);
}

}  // namespace quorbel::filters
