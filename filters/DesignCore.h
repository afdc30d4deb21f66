#pragma once
// Everything one Butterworth design needs, in fixed storage: the analog
// prototype with its cache, the digital layout and the stage chain, plus the
// four setups that run prototype, bilinear map and chain build in turn (for
// order 2 in one direct step with the same result).

#include <cstdint>
#include <type_traits>

#include "filters/BilinearMaps.h"
#include "filters/ButterworthPrototype.h"
#include "filters/ButterworthShelfPrototype.h"
#include "filters/RootLayout.h"
#include "filters/SecondOrderDesigns.h"
#include "filters/SosStage.h"
#include "filters/StageChain.h"

namespace quorbel::filters {

inline constexpr int kMinOrder = 1;
inline constexpr int kMaxOrder = 2;

// At fc = 0.5 the low-pass prewarp tan(pi fc) is ~1.6e16 and the poles sit
// next to -1; above it they leave the unit circle. The parameter ranges allow
// a 22040 Hz cutoff at an 11025 Hz rate, so every setup keeps fc at or below
// this bound, which leaves every reachable design stable and finite.
inline constexpr double kMaxNormalisedCutoff = 0.499;

// The order a setup hands to its prototype: within kMinOrder..kMaxOrder, the
// capacity of a core.
inline int orderWithinCapacity(int order) {
    if (order < kMinOrder) {
        return kMinOrder;
    }
    return order > kMaxOrder ? kMaxOrder : order;
}

// cutoffHz / sampleRateHz, bounded above by kMaxNormalisedCutoff. Values
// below the bound are kept bit for bit; NaN passes through.
inline double boundedNormalisedCutoff(double cutoffHz, double sampleRateHz) {
    const double fc = cutoffHz / sampleRateHz;
    return fc > kMaxNormalisedCutoff ? kMaxNormalisedCutoff : fc;
}

// The layouts and the chain refer into the core's own storage, so a core is
// built in place and never copied or moved.
template <class Prototype>
class DesignCore {
public:
    static constexpr int kRootCapacity = kMaxOrder;
    static constexpr int kPairCapacity = (kRootCapacity + 1) / 2;
    static constexpr int kStageCapacity = kPairCapacity;
    static_assert(kPairCapacity == 1 && kStageCapacity == 1, "a core holds one second-order stage");

    DesignCore()
        : chain{0, kStageCapacity, stageStorage_},
          digital{0, kRootCapacity, digitalPairStorage_, 0.0, 0.0},
          analog(analogPairStorage_, kRootCapacity) {}
    DesignCore(const DesignCore&) = delete;
    DesignCore& operator=(const DesignCore&) = delete;

    // Low pass, normalised to 1 at DC.
    void setupLowPass(int order, double sampleRateHz, double cutoffHz) {
        static_assert(std::is_same_v<Prototype, ButterworthPrototype>, "low pass needs the Butterworth prototype");
        setup<BilinearLowPassMap>(order, sampleRateHz, cutoffHz, designSecondOrderLowPass);
    }

    // High pass, normalised to 1 at Nyquist.
    void setupHighPass(int order, double sampleRateHz, double cutoffHz) {
        static_assert(std::is_same_v<Prototype, ButterworthPrototype>, "high pass needs the Butterworth prototype");
        setup<BilinearHighPassMap>(order, sampleRateHz, cutoffHz, designSecondOrderHighPass);
    }

    // Low shelf, normalised to 1 at Nyquist; gainDb at DC.
    void setupLowShelf(int order, double sampleRateHz, double cutoffHz, double gainDb) {
        static_assert(std::is_same_v<Prototype, ButterworthShelfPrototype>, "low shelf needs the shelf prototype");
        setup<BilinearLowPassMap>(order, sampleRateHz, cutoffHz, designSecondOrderLowShelf, gainDb);
    }

    // High shelf, normalised to 1 at DC; gainDb at Nyquist.
    void setupHighShelf(int order, double sampleRateHz, double cutoffHz, double gainDb) {
        static_assert(std::is_same_v<Prototype, ButterworthShelfPrototype>, "high shelf needs the shelf prototype");
        setup<BilinearHighPassMap>(order, sampleRateHz, cutoffHz, designSecondOrderHighShelf, gainDb);
    }

    // The same four through the general pipeline at every order: the
    // prototype's layout, the bilinear map of every record, the chain's
    // build. The setups above take it for the orders without a direct
    // design, and give the same bits as it for order 2.
    void setupLowPassGeneral(int order, double sampleRateHz, double cutoffHz) {
        static_assert(std::is_same_v<Prototype, ButterworthPrototype>, "low pass needs the Butterworth prototype");
        analog.design(orderWithinCapacity(order));
        mapAndBuild<BilinearLowPassMap>(boundedNormalisedCutoff(cutoffHz, sampleRateHz));
    }

    void setupHighPassGeneral(int order, double sampleRateHz, double cutoffHz) {
        static_assert(std::is_same_v<Prototype, ButterworthPrototype>, "high pass needs the Butterworth prototype");
        analog.design(orderWithinCapacity(order));
        mapAndBuild<BilinearHighPassMap>(boundedNormalisedCutoff(cutoffHz, sampleRateHz));
    }

    void setupLowShelfGeneral(int order, double sampleRateHz, double cutoffHz, double gainDb) {
        static_assert(std::is_same_v<Prototype, ButterworthShelfPrototype>, "low shelf needs the shelf prototype");
        analog.design(orderWithinCapacity(order), gainDb);
        mapAndBuild<BilinearLowPassMap>(boundedNormalisedCutoff(cutoffHz, sampleRateHz));
    }

    void setupHighShelfGeneral(int order, double sampleRateHz, double cutoffHz, double gainDb) {
        static_assert(std::is_same_v<Prototype, ButterworthShelfPrototype>, "high shelf needs the shelf prototype");
        analog.design(orderWithinCapacity(order), gainDb);
        mapAndBuild<BilinearHighPassMap>(boundedNormalisedCutoff(cutoffHz, sampleRateHz));
    }

    StageChain chain;
    RootLayout digital;
    Prototype analog;

private:
    using DirectDesign = void (*)(const Prototype&, double, RootLayout&, StageChain&);

    // The prototype (with the gain, for a shelf), then the digital layout and
    // the chain, whether or not the prototype's roots changed: directly for
    // order 2, through the general pipeline otherwise.
    template <class Map, class... Gain>
    void setup(int order, double sampleRateHz, double cutoffHz, DirectDesign secondOrder, Gain... gainDb) {
        const int n = orderWithinCapacity(order);
        analog.design(n, gainDb...);
        const double fc = boundedNormalisedCutoff(cutoffHz, sampleRateHz);
        if (n == 2) {
            secondOrder(analog, fc, digital, chain);
        } else {
            mapAndBuild<Map>(fc);
        }
    }

    // The general pipeline after the prototype: the bilinear map into the
    // digital layout, then the normalised chain.
    template <class Map>
    void mapAndBuild(double fc) {
        Map map;
        map.map(fc, analog, digital);
        chain.build(digital);
    }

    SosStage stageStorage_[kStageCapacity]{};
    RootPair analogPairStorage_[kPairCapacity]{};
    RootPair digitalPairStorage_[kPairCapacity]{};
};

}  // namespace quorbel::filters
