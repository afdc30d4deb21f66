#pragma once
// When a finite input must give a finite output, judged from the settings
// the host has handed the parameter object.
//
// What the plug-in guards: a Butterworth band's settings are clamped into its
// ranges (cutoff 10..22040 Hz below Nyquist, rate 11025..192000 Hz, gain
// -24..24 dB), so bands 1 and 4 are always stable with a bounded gain; a
// peaking band whose coefficients come out non-finite or unstable (Q of 0 or
// less, a frequency with no positive sine of 2 pi f / fs, NaN or infinite
// settings) is bypassed. What it does not guard: the gain of a peaking band
// that is stable. That band is processed as the formulas say, and a boost of
// some hundreds of dB can take a loud float past its range.
//
// So the output must stay finite unless an enabled peaking band boosts by
// more than 120 dB but less than 1e4 dB. Two bands at 120 dB and two shelves
// at 24 dB leave noise of amplitude 1 far inside the float range; from 1e4
// dB on, 10^(gain / 40) is no float, the coefficients are not finite, and
// the band has to be bypassed. Every cut, the awkward gains (0, -0,
// subnormals, +-1e30, NaN, the infinities) and every other setting stay
// inside the rule.

#include <cstdint>

#include "host/AkTypes.h"

namespace quorbel::validation {

class FiniteOutputRule {
public:
    static constexpr float kLargestBoundedBoostDb = 120.0f;
    static constexpr float kSmallestBypassedBoostDb = 1.0e4f;

    static bool gainIsBounded(float gainDb)
    {
        return !(gainDb > kLargestBoundedBoostDb && gainDb < kSmallestBypassedBoostDb);
    }

    // The parameter object's defaults: both peaking bands on at 0 dB.
    FiniteOutputRule() = default;

    // What the parameter object stores from a single change (IDs 0..21) or
    // from a 76-byte block.
    void setParam(AkPluginParamID id, float value);
    void setParamsBlock(const unsigned char* block);

    bool outputMustStayFinite() const;

private:
    struct PeakingBand {
        bool enabled = true;
        float gainDb = 0.0f;
    };
    PeakingBand bands_[2];  // band 2, band 3
};

}  // namespace quorbel::validation
