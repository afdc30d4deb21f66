#include "SoundEnginePlugin/PeakingSection.h"

#include <cmath>

namespace quorbel {

void PeakingSection::updateCoefficients(float newGainDb, float newFrequencyHz, float newQ, float sampleRate)
{
    q = newQ;
    gainDb = newGainDb;
    frequencyHz = newFrequencyHz;

    const float amplitude = std::pow(10.0f, newGainDb * 0.025f);
    // The angle is formed in double and rounded once; everything else is float.
    const float w0 = static_cast<float>(static_cast<double>(newFrequencyHz) * 6.283185307179586 /
                                        static_cast<double>(sampleRate));
    const float sinW0 = std::sin(w0);
    const float cosW0 = std::cos(w0);
    const float alpha = sinW0 * (0.5f / newQ);
    const float u = alpha / amplitude;
    const float v = alpha * amplitude;

    a0 = u + 1.0f;
    // Multiplying by the reciprocal, not dividing by a0: it changes the last
    // bit of some coefficients, and the stored sound depends on it.
    const float reciprocal = 1.0f / a0;
    a2 = (1.0f - u) * reciprocal;
    a1 = (cosW0 * -2.0f) * reciprocal;
    b1 = a1;
    b0 = (v + 1.0f) * reciprocal;
    b2 = (1.0f - v) * reciprocal;
}

// Both roots of z^2 + a1 z + a2 lie strictly inside the unit circle exactly
// when |a2| < 1 and |a1| < 1 + a2 (the stability triangle). Decided exactly
// for the float coefficients the section runs: 1 + a2 is exact in double
// unless |a2| < 2^-29, and then the only float |a1| that 1 + a2 cannot be
// told apart from is 1 itself, which lies below 1 + a2 exactly when a2 > 0.
bool PeakingSection::hasStableCoefficients() const
{
    const bool finite = std::isfinite(b0) && std::isfinite(b1) && std::isfinite(b2) && std::isfinite(a1) &&
                        std::isfinite(a2);
    if (!finite || !(std::fabs(a2) < 1.0f)) return false;
    const double feedback = std::fabs(static_cast<double>(a1));
    if (std::fabs(a2) >= 0x1.0p-29f) return feedback < 1.0 + static_cast<double>(a2);
    return feedback == 1.0 ? a2 > 0.0f : feedback < 1.0;
}

}  // namespace quorbel
