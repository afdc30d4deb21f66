#pragma once
// One band's design: from its settings and the stream's rate to the
// second-order section it runs,
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2),
// in the band's precision (double for a Butterworth band, float for a
// peaking band) and where that design sits for a glide; or the reason it
// passes its input instead. Pure: the same settings give the same bits.

#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/DesignPoint.h"
#include "SoundEnginePlugin/SectionCoefficients.h"

namespace quorbel {

enum class PassReason : unsigned char {
    None,          // the band runs its section
    Off,           // the band is switched off
    NoStage,       // the filter library designed no stage for the settings
    NotFinite,     // a coefficient is not a finite number
    Unstable,      // a pole on or outside the unit circle
    NoBandObject,  // the effect could not obtain the band's storage
};

template <typename T>
struct BandDesign {
    SectionCoefficients<T> section{};
    DesignPoint at{};
    PassReason passes = PassReason::Off;

    bool runs() const { return passes == PassReason::None; }
    static BandDesign passing(PassReason reason)
    {
        BandDesign design{};
        design.passes = reason;
        return design;
    }
};

// Bands 1 and 4: the filter library's order-2 design of the band's shape at
// the rate, cutoff and (shelves) gain, each clamped to the design's own range;
// Q reaches no Butterworth design. It runs whenever the library designs a
// stage, whatever its values. Off, it passes, its point holding its shape.
BandDesign<double> designButterworthBand(const BandSettings& settings, double sampleRate);

// Bands 2 and 3: the peaking section's coefficients at the float rate; run
// only when they are finite and both poles lie inside the unit circle.
BandDesign<float> designPeakingBand(const BandSettings& settings, double sampleRate);

// The bell of these settings at 0 dB, which passes its input through: what a
// bell switched on or off glides from or to.
BandDesign<float> designPassingBell(const BandSettings& settings, double sampleRate);

}  // namespace quorbel
