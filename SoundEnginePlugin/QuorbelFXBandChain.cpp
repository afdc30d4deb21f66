// Bands 1 to 4 of a block through the band chain, which holds every band's
// coefficients, memory and glide from block to block. The band objects only
// design: the chain takes a design from them when the settings change.

#include "SoundEnginePlugin/QuorbelFX.h"
#include "filters/DesignCore.h"

namespace quorbel {

static_assert(filters::DesignCore<filters::ButterworthPrototype>::kStageCapacity == 1 &&
                  filters::DesignCore<filters::ButterworthShelfPrototype>::kStageCapacity == 1,
              "a Butterworth kernel holds the one stage of a band's chain");

// Once per block, a memory that is not finite is cleared, so the next block
// of finite input comes out finite.
void QuorbelFX::RunBands(AkUInt32 frames)
{
    // The scratch buffers are new in every block.
    chain_.useBuffers(scratch_.mid, scratch_.side);
    chain_.run(static_cast<int>(frames));
    chain_.clearNonFiniteMemory();
    if (frames > 0) heard_ = true;
}

// Both objects present and a designed stage: a chain without one leaves the
// samples and the bias alone.
bool QuorbelFX::HasStage(const ButterworthBand& band) { return band.isComplete() && band.stages->numStages > 0; }

// Settings without a stable section (Q <= 0, a frequency whose angle gives
// no pole pair inside the unit circle, a rate of 0, NaN or infinite values)
// leave the buffer and the history as they were.
bool QuorbelFX::DesignPeakingBand(int slot, const BandSettings& settings)
{
    PeakingSection* section = peakingSections_[static_cast<std::size_t>(slot)];
    if (!settings.on() || section == nullptr) return false;
    section->updateCoefficients(settings.gainDb, settings.frequencyHz, settings.q, static_cast<float>(sampleRate_));
    return section->hasStableCoefficients();
}

// The processing filter's own values, clamped as it designs them; a low or
// high pass has no gain, and no Butterworth design a Q.
DesignPoint QuorbelFX::ButterworthPoint(const ButterworthBand& band)
{
    if (!band.isComplete()) return {};
    const filters::ParamVector params = band.processingFilter->currentParams();
    const ButterworthBand::ParamPlaces& at = band.places;
    const double gain = at.gain != -1 ? params[static_cast<std::size_t>(at.gain)] : 0.0;
    return DesignPoint::of(band.processingFilter->shape(), params[static_cast<std::size_t>(at.sampleRate)],
                           params[static_cast<std::size_t>(at.frequency)], gain, 1.0);
}

DesignPoint QuorbelFX::PeakingPoint(const BandSettings& settings) const
{
    return DesignPoint::of(filters::FilterShape::LowPass, static_cast<double>(static_cast<float>(sampleRate_)),
                           settings.frequencyHz, settings.gainDb, settings.q);
}

void QuorbelFX::ConfigureChainAtOnce()
{
    chain_ = BandChain{};
    chain_.rate = sampleRate_;
    heard_ = false;
    const EqSettings& s = applied_;
    for (int slot = 0; slot < 2; ++slot) {
        const BandSettings settings = bandSettings(s, slot == 0 ? 1 : 4);
        const ButterworthBand& band = butterworthBands_[static_cast<std::size_t>(slot)];
        if (settings.on() && HasStage(band)) {
            chain_.setAtOnce(slot == 0 ? 0 : 3, band.stages->stages[0], ButterworthPoint(band), settings.onSide(),
                             true);
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        const BandSettings settings = bandSettings(s, slot + 2);
        if (DesignPeakingBand(slot, settings)) {
            chain_.setAtOnce(slot + 1, *peakingSections_[static_cast<std::size_t>(slot)], PeakingPoint(settings),
                             settings.onSide(), true);
        }
    }
}

template <class Design>
void QuorbelFX::RetargetBand(int band, bool runs, bool side, const Design& design, const DesignPoint& at,
                             bool renewed)
{
    BandChain& c = chain_;
    if (!heard_) {
        if (!runs) {
            c.stopAtOnce(band);
            return;
        }
        const bool fresh = renewed || !c.runs(band) || c.has(c.onSide, band) != side;
        c.setAtOnce(band, design, at, side, fresh);
        return;
    }
    if (!c.runs(band)) {
        if (runs) c.fadeIn(band, design, at, side);
        return;
    }
    if (!runs) {
        if (!c.has(c.stopping, band) || c.has(c.switching, band)) c.fadeOut(band);
        return;
    }
    // Another shape, the other signal, or a restart already waiting: the
    // band fades out as it is and in again as it becomes. No glide runs
    // between two shapes, whose straight line could pass through loud filters.
    if (renewed || c.has(c.switching, band) || c.has(c.onSide, band) != side) {
        c.fadeOutAndRestart(band, design, at, side);
        return;
    }
    c.glideTo(band, design, at);
}

template void QuorbelFX::RetargetBand(int, bool, bool, const filters::SosStage&, const DesignPoint&, bool);
template void QuorbelFX::RetargetBand(int, bool, bool, const PeakingSection&, const DesignPoint&, bool);

}  // namespace quorbel
