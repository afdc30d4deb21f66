#include "SoundEnginePlugin/BandDesign.h"

#include <cmath>

#include "SoundEnginePlugin/PeakingSection.h"
#include "filters/ButterworthDesigns.h"
#include "filters/DesignCore.h"
#include "filters/ParamDescriptor.h"

namespace quorbel {

static_assert(filters::DesignCore<filters::ButterworthPrototype>::kStageCapacity == 1 &&
                  filters::DesignCore<filters::ButterworthShelfPrototype>::kStageCapacity == 1,
              "a Butterworth band runs the one stage of its design");

namespace {

using filters::FilterShape;
using filters::ParamVector;

// The parameters as a Butterworth filter object adopts them: order 2, the
// rate, the cutoff and, for a shelf, the gain, each clamped by its own
// descriptor, at the places every Butterworth design keeps them (0 rate,
// 1 order, 2 cutoff, 3 gain); 0 past the design's parameters.
ParamVector butterworthParams(const BandSettings& settings, double sampleRate, bool shelf)
{
    ParamVector params{};
    params[0] = filters::sampleRateDescriptor().clampToRange(sampleRate);
    params[1] = filters::orderDescriptor().clampToRange(2.0);
    params[2] = filters::frequencyDescriptor().clampToRange(static_cast<double>(settings.frequencyHz));
    if (shelf) params[3] = filters::gainDescriptor().clampToRange(static_cast<double>(settings.gainDb));
    return params;
}

// The design's own core, set up from the parameters, gives the one stage.
template <class Design>
BandDesign<double> butterworthDesign(const BandSettings& settings, double sampleRate, FilterShape shape)
{
    const bool shelf = shape == FilterShape::LowShelf || shape == FilterShape::HighShelf;
    const ParamVector params = butterworthParams(settings, sampleRate, shelf);
    typename Design::Core core;
    Design::designCore(core, params);

    BandDesign<double> design{};
    design.at = DesignPoint::of(shape, params[0], params[2], shelf ? params[3] : 0.0, 1.0);
    if (core.chain.numStages <= 0) {
        design.passes = PassReason::NoStage;
        return design;
    }
    const filters::SosStage& stage = core.chain.stages[0];
    design.section = {stage.b0, stage.b1, stage.b2, stage.a1, stage.a2};
    design.passes = PassReason::None;
    return design;
}

}  // namespace

BandDesign<double> designButterworthBand(const BandSettings& settings, double sampleRate)
{
    const FilterShape shape = butterworthShapeOf(settings.type);
    if (!settings.on()) {
        BandDesign<double> off = BandDesign<double>::passing(PassReason::Off);
        off.at.shape = shape;
        return off;
    }
    switch (shape) {
    case FilterShape::LowPass:
        return butterworthDesign<filters::ButterworthLowPassDesign>(settings, sampleRate, shape);
    case FilterShape::HighPass:
        return butterworthDesign<filters::ButterworthHighPassDesign>(settings, sampleRate, shape);
    case FilterShape::LowShelf:
        return butterworthDesign<filters::ButterworthLowShelfDesign>(settings, sampleRate, shape);
    case FilterShape::HighShelf:
        break;
    }
    return butterworthDesign<filters::ButterworthHighShelfDesign>(settings, sampleRate, shape);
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
    design.passes = bell.hasStableCoefficients() ? PassReason::None : finite ? PassReason::Unstable : PassReason::NotFinite;
    return design;
}

BandDesign<float> designPassingBell(const BandSettings& settings, double sampleRate)
{
    BandSettings passing = settings;
    passing.gainDb = 0.0f;
    return designPeakingBand(passing, sampleRate);
}

}  // namespace quorbel
