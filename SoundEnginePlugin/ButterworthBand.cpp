/*
 * Designs a Butterworth band by clamping its settings into a parameter vector, running the shape's
 * design on one of two cores and copying the resulting stage into the last design. That last
 * design outlives the call: its shape is what a later settings change is compared with, even while
 * the band is off.
 */
#include "SoundEnginePlugin/ButterworthBand.h"

#include "filters/ButterworthDesigns.h"
#include "filters/ParamDescriptor.h"

namespace quorbel {

// Only stage 0 is read below, so a core that could hold more would lose part of its filter
// unnoticed.
static_assert(filters::DesignCore<filters::ButterworthPrototype>::kStageCapacity == 1 &&
                  filters::DesignCore<filters::ButterworthShelfPrototype>::kStageCapacity == 1,
              "a Butterworth band runs the one stage of its design");

namespace {

using filters::FilterShape;
using filters::ParamVector;

using filters::ParamDescriptor;

// The parameters as a Butterworth filter object adopts them: order 2, the
// rate, the cutoff and, for a shelf, the gain, each clamped as its own
// descriptor clamps it, at the places every Butterworth design keeps them
// (0 rate, 1 order, 2 cutoff, 3 gain); 0 past the design's parameters.
ParamVector butterworthParams(const ButterworthBand& d, const BandSettings& settings, double sampleRate,
                              bool shelf)
{
    // Starts at zero, so for a low or high pass the gain place stays 0 whatever gain the settings
    // carry.
    ParamVector params{};
    params[0] = ParamDescriptor::clampBetween(sampleRate, d.rateBounds);
    params[1] = ParamDescriptor::clampBetween(2.0, d.orderBounds);
    params[2] = ParamDescriptor::clampBetween(static_cast<double>(settings.frequencyHz), d.cutoffBounds);
    if (shelf) params[3] = ParamDescriptor::clampBetween(static_cast<double>(settings.gainDb), d.gainBounds);
    return params;
}

// The design's own setup of the core gives the one stage.
template <class Design>
BandDesign<double> designIn(const ButterworthBand& d, typename Design::Core& core, const BandSettings& settings,
                            double sampleRate, FilterShape shape)
{
    const bool shelf = shape == FilterShape::LowShelf || shape == FilterShape::HighShelf;
    const ParamVector params = butterworthParams(d, settings, sampleRate, shelf);
    Design::designCore(core, params);

    BandDesign<double> design{};
    // The point takes the clamped values, so it sits where the coefficients were really designed.
    // Q is fixed at 1.0 and a pass shape's gain at 0.0, so settings without effect on the design
    // cannot move its point.
    design.at = DesignPoint::of(shape, params[0], params[2], shelf ? params[3] : 0.0, 1.0);
    if (core.chain.numStages <= 0) {
        design.passes = PassReason::NoStage;
        return design;
    }
    const filters::SosStage& stage = core.chain.stages[0];
    // Copied out of the core, because the next design on the same core writes over its stage.
    design.section = {stage.b0, stage.b1, stage.b2, stage.a1, stage.a2};
    design.passes = PassReason::None;
    return design;
}

}  // namespace

ButterworthBand::ButterworthBand()
    : rateBounds(filters::sampleRateDescriptor().clampBounds()),
      orderBounds(filters::orderDescriptor().clampBounds()),
      cutoffBounds(filters::frequencyDescriptor().clampBounds()),
      gainBounds(filters::gainDescriptor().clampBounds())
{
}

const BandDesign<double>& ButterworthBand::design(const BandSettings& settings, double sampleRate)
{
    const FilterShape shape = butterworthShapeOf(settings.type);
    if (!settings.on()) {
        last = BandDesign<double>::passing(PassReason::Off);
        // passing() gives a default point, so the shape is written after it. Without this,
        // switching the band back on with an unchanged shape could look like a change of shape.
        last.at.shape = shape;
        return last;
    }
    // Each pair of shapes shares a core, so moving from low pass to high pass reuses the first and
    // leaves the shelves' core alone.
    switch (shape) {
    case FilterShape::LowPass:
        last = designIn<filters::ButterworthLowPassDesign>(*this, pass, settings, sampleRate, shape);
        break;
    case FilterShape::HighPass:
        last = designIn<filters::ButterworthHighPassDesign>(*this, pass, settings, sampleRate, shape);
        break;
    case FilterShape::LowShelf:
        last = designIn<filters::ButterworthLowShelfDesign>(*this, shelf, settings, sampleRate, shape);
        break;
    case FilterShape::HighShelf:
        last = designIn<filters::ButterworthHighShelfDesign>(*this, shelf, settings, sampleRate, shape);
        break;
    }
    // The reference is to the member that the next call overwrites; copy the design to keep it
    // longer.
    return last;
}

}  // namespace quorbel
