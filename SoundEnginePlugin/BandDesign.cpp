/*
 * Turns a band's settings into coefficients and a glide point, or a reason to pass. The
 * Butterworth path borrows a short-lived designer, and the 0 dB bell goes through the peaking path
 * with its gain replaced.
 */
#include "SoundEnginePlugin/BandDesign.h"

#include <cmath>

#include "SoundEnginePlugin/ButterworthBand.h"
#include "SoundEnginePlugin/PeakingSection.h"

namespace quorbel {

using filters::FilterShape;

BandDesign<double> designButterworthBand(const BandSettings& settings, double sampleRate)
{
    ButterworthBand designer;
    // The designer hands back a reference to its own member; returning by value copies it before
    // the local designer is gone.
    return designer.design(settings, sampleRate);
}

BandDesign<float> designPeakingBand(const BandSettings& settings, double sampleRate)
{
    if (!settings.on()) return BandDesign<float>::passing(PassReason::Off);
    const auto rate = static_cast<float>(sampleRate);
    PeakingSection bell{};
    bell.updateCoefficients(settings.gainDb, settings.frequencyHz, settings.q, rate);

    BandDesign<float> design{};
    design.section = {bell.b0, bell.b1, bell.b2, bell.a1, bell.a2};
    // A bell's glides run at the float rate it designs at; its shape is unread.
    design.at = DesignPoint::of(FilterShape::LowPass, static_cast<double>(rate), settings.frequencyHz, settings.gainDb,
                                settings.q);
    const SectionCoefficients<float>& c = design.section;
    const bool finite =
        std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) && std::isfinite(c.a2);
    // Finiteness only picks the reason for a refusal. Section and point stay filled even then, so
    // ask runs() before using them.
    design.passes = bell.hasStableCoefficients() ? PassReason::None : finite ? PassReason::Unstable : PassReason::NotFinite;
    return design;
}

BandDesign<float> designPassingBell(const BandSettings& settings, double sampleRate)
{
    // The on switch is copied too, so settings that are off still give a design that passes.
    BandSettings passing = settings;
    passing.gainDb = 0.0f;
    return designPeakingBand(passing, sampleRate);
}

}  // namespace quorbel
