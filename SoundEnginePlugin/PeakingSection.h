#pragma once
// The peaking (bell) section of bands 2 and 3: one single-precision
// second-order section, Direct Form I,
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2),
// with the peaking-EQ coefficients A = 10^(gain/40), w0 = 2 pi f / fs,
// alpha = sin(w0) / (2 Q).

#include <type_traits>

#include "host/AkTypes.h"

namespace quorbel {

struct PeakingHistory {
    float x1;  // previous input
    float x2;  // the input before x1
    float y1;  // previous output
    float y2;  // the output before y1
};

// A plain record of the formulas' results: the band's design step and the
// designs along a bell's glide read its coefficients.
struct PeakingSection {
    // The settings of the last update; nothing reads them back.
    float q;
    float gainDb;
    float frequencyHz;
    // Normalised by the leading denominator coefficient; b1 always equals a1.
    float b0;
    float b1;
    float b2;
    float a0;  // 1 + alpha / A before normalisation, kept for reference only
    float a1;
    float a2;
    // Part of the section's record; the band chain keeps each band's memory, so
    // nothing the effect runs reads these.
    PeakingHistory histories[2];

    // Stores the settings and recomputes the coefficients; the histories stay.
    void updateCoefficients(float gainDb, float frequencyHz, float q, float sampleRate);
    // Finite coefficients with both poles strictly inside the unit circle,
    // decided exactly for the float coefficients held.
    bool hasStableCoefficients() const;
};
static_assert(sizeof(PeakingSection) == 17 * sizeof(float));
static_assert(std::is_trivially_destructible_v<PeakingSection> && std::is_standard_layout_v<PeakingSection>);

}  // namespace quorbel
