#pragma once
// Everything one Butterworth design needs, in fixed storage: the analog
// prototype with its cache, the digital layout and the stage chain, plus the
// four setups that run prototype, bilinear map and chain build in turn.

#include <cstdint>
#include <type_traits>

#include "filters/BilinearMaps.h"
#include "filters/ButterworthPrototype.h"
#include "filters/ButterworthShelfPrototype.h"
#include "filters/RootLayout.h"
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
int orderWithinCapacity(int order);

// cutoffHz / sampleRateHz, bounded above by kMaxNormalisedCutoff. Values
// below the bound are kept bit for bit; NaN passes through.
double boundedNormalisedCutoff(double cutoffHz, double sampleRateHz);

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
        analog.design(orderWithinCapacity(order));
        mapAndBuild<BilinearLowPassMap>(sampleRateHz, cutoffHz);
    }

    // High pass, normalised to 1 at Nyquist.
    void setupHighPass(int order, double sampleRateHz, double cutoffHz) {
        static_assert(std::is_same_v<Prototype, ButterworthPrototype>, "high pass needs the Butterworth prototype");
        analog.design(orderWithinCapacity(order));
        mapAndBuild<BilinearHighPassMap>(sampleRateHz, cutoffHz);
    }

    // Low shelf, normalised to 1 at Nyquist; gainDb at DC.
    void setupLowShelf(int order, double sampleRateHz, double cutoffHz, double gainDb) {
        static_assert(std::is_same_v<Prototype, ButterworthShelfPrototype>, "low shelf needs the shelf prototype");
        analog.design(orderWithinCapacity(order), gainDb);
        mapAndBuild<BilinearLowPassMap>(sampleRateHz, cutoffHz);
    }

    // High shelf, normalised to 1 at DC; gainDb at Nyquist.
    void setupHighShelf(int order, double sampleRateHz, double cutoffHz, double gainDb) {
        static_assert(std::is_same_v<Prototype, ButterworthShelfPrototype>, "high shelf needs the shelf prototype");
        analog.design(orderWithinCapacity(order), gainDb);
        mapAndBuild<BilinearHighPassMap>(sampleRateHz, cutoffHz);
    }

    StageChain chain;
    RootLayout digital;
    Prototype analog;

private:
    // The steps every setup runs after its prototype, whether or not the
    // prototype's roots changed: the bilinear map into the digital layout,
    // then the normalised chain.
    template <class Map>
    void mapAndBuild(double sampleRateHz, double cutoffHz) {
        Map map;
        map.map(boundedNormalisedCutoff(cutoffHz, sampleRateHz), analog, digital);
        chain.build(digital);
    }

    SosStage stageStorage_[kStageCapacity]{};
    RootPair analogPairStorage_[kPairCapacity]{};
    RootPair digitalPairStorage_[kPairCapacity]{};
};

}  // namespace quorbel::filters
