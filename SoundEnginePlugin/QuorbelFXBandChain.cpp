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

void QuorbelFX::ConfigureChainAtOnce()
{
    chain_ = BandChain{};
    heard_ = false;
    const EqSettings& s = applied_;
    for (int slot = 0; slot < 2; ++slot) {
        const BandSettings settings = bandSettings(s, slot == 0 ? 1 : 4);
        const ButterworthBand& band = butterworthBands_[static_cast<std::size_t>(slot)];
        if (settings.on() && HasStage(band)) {
            chain_.setAtOnce(slot == 0 ? 0 : 3, band.stages->stages[0], settings.onSide(), true);
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        const BandSettings settings = bandSettings(s, slot + 2);
        if (DesignPeakingBand(slot, settings)) {
            chain_.setAtOnce(slot + 1, *peakingSections_[static_cast<std::size_t>(slot)], settings.onSide(), true);
        }
    }
}

template <class Design>
void QuorbelFX::RetargetBand(int band, bool runs, bool side, const Design& design, bool renewed)
{
    BandChain& c = chain_;
    if (!heard_) {
        if (!runs) {
            c.stopAtOnce(band);
            return;
        }
        const bool fresh = renewed || !c.runs(band) || c.has(c.onSide, band) != side;
        c.setAtOnce(band, design, side, fresh);
        return;
    }
    if (!c.runs(band)) {
        if (runs) c.fadeIn(band, design, side);
        return;
    }
    if (!runs) {
        if (!c.has(c.stopping, band) || c.has(c.switching, band)) c.fadeOut(band);
        return;
    }
    if (c.has(c.onSide, band) != side) {
        c.fadeOutAndMove(band, design);
        return;
    }
    c.glideTo(band, design);
}

template void QuorbelFX::RetargetBand(int, bool, bool, const filters::SosStage&, bool);
template void QuorbelFX::RetargetBand(int, bool, bool, const PeakingSection&, bool);

}  // namespace quorbel
