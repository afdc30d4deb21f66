#pragma once
// The designs a glide passes through between its two ends, from their
// closed forms. They are heard only for the length of a glide and are never
// the band's own design, which the design step makes (BandDesign.h); they
// need only be close to what it would make at the same point.

#include "SoundEnginePlugin/DesignPoint.h"
#include "SoundEnginePlugin/SectionCoefficients.h"

namespace quorbel {

// The second-order Butterworth section of the point's shape, cutoff, gain
// (shelves) and design rate; false where the closed form gives no stable
// section (a cutoff at or past half the design rate).
bool butterworthSectionAt(const DesignPoint& point, SectionCoefficients<double>& section);

// The bell of the point's gain, frequency and Q at the band's rate, as the
// peaking section designs it; false where that is not stable.
bool bellSectionAt(const DesignPoint& point, SectionCoefficients<float>& section);

}  // namespace quorbel
