// Bands 1 to 4 of a block through the band chain. What each band runs with
// is taken from its objects in the first block after they changed; the chain
// then carries the bands' coefficients and state from block to block, with
// nothing to gather or write back, until the next change takes the state back
// into the objects. A band runs exactly when running it one after another
// with the others would have touched the buffer.

#include "SoundEnginePlugin/QuorbelFX.h"
#include "filters/DesignCore.h"

namespace quorbel {

namespace {

static_assert(filters::DesignCore<filters::ButterworthPrototype>::kStageCapacity == 1 &&
                  filters::DesignCore<filters::ButterworthShelfPrototype>::kStageCapacity == 1,
              "a Butterworth kernel holds the one stage of a band's chain");

// Both objects present and a designed stage: a chain without one leaves the
// samples and the bias alone.
bool GatherButterworthBand(const ButterworthBand& band, AkUInt8 enabled, ButterworthKernel& kernel)
{
    if (enabled == 0 || !band.isComplete() || band.stages->numStages <= 0) return false;
    kernel = ButterworthKernel::of(band.stages->stages[0], *band.channel);
    return true;
}

// A section runs with coefficients designed when its settings last changed.
bool GatherPeakingBand(const PeakingSection* section, AkUInt8 enabled, bool runs, PeakingKernel& kernel)
{
    if (enabled == 0 || section == nullptr || !runs) return false;
    kernel = PeakingKernel::of(*section);
    return true;
}

}  // namespace

// Once per block, a memory that is not finite is cleared, so the next block
// of finite input comes out finite.
void QuorbelFX::RunBands(AkUInt32 frames)
{
    if (!chainCurrent_) {
        chain_ = GatherBandChain();
        chainCurrent_ = true;
    }
    // The scratch buffers are new in every block.
    const EqSettings& s = applied_;
    chain_.buffers = {TargetBuffer(s.band1Channel), TargetBuffer(s.band2Channel), TargetBuffer(s.band3Channel),
                      TargetBuffer(s.band4Channel)};
    chain_.run(static_cast<int>(frames));
    chain_.clearNonFiniteMemory();
}

// Settings without a stable section (Q <= 0, a frequency whose angle gives
// no pole pair inside the unit circle, a rate of 0, NaN or infinite values)
// leave the buffer and the history as they were.
void QuorbelFX::DesignPeakingBand(int slot, const BandSettings& settings)
{
    const auto index = static_cast<std::size_t>(slot);
    PeakingSection* section = peakingSections_[index];
    if (!settings.on() || section == nullptr || peakingDesigned_[index]) return;
    section->updateCoefficients(settings.gainDb, settings.frequencyHz, settings.q, static_cast<float>(sampleRate_));
    peakingRuns_[index] = section->hasStableCoefficients();
    peakingDesigned_[index] = true;
}

BandChain QuorbelFX::GatherBandChain()
{
    const EqSettings& s = applied_;
    DesignPeakingBand(0, bandSettings(s, 2));
    DesignPeakingBand(1, bandSettings(s, 3));
    BandChain chain;
    const bool runs[BandChain::kBandCount] = {
        GatherButterworthBand(butterworthBands_[0], s.band1Enabled, chain.band1),
        GatherPeakingBand(peakingSections_[0], s.band2Enabled, peakingRuns_[0], chain.band2),
        GatherPeakingBand(peakingSections_[1], s.band3Enabled, peakingRuns_[1], chain.band3),
        GatherButterworthBand(butterworthBands_[1], s.band4Enabled, chain.band4),
    };
    for (int band = 0; band < BandChain::kBandCount; ++band) {
        if (runs[band]) chain.running |= 1u << band;
    }
    return chain;
}

// The bias goes back with the memory: a band carried across a change keeps both.
void QuorbelFX::StoreBandChain()
{
    if (!chainCurrent_) return;
    if (chain_.runs(0)) chain_.band1.storeState(*butterworthBands_[0].channel);
    if (chain_.runs(1)) chain_.band2.storeHistory(*peakingSections_[0]);
    if (chain_.runs(2)) chain_.band3.storeHistory(*peakingSections_[1]);
    if (chain_.runs(3)) chain_.band4.storeState(*butterworthBands_[1].channel);
    chainCurrent_ = false;
}

}  // namespace quorbel
