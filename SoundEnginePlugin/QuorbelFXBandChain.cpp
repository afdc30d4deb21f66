// Bands 1 to 4 of a block through the band chain: what each band runs with
// is taken from its objects, the chain runs them all, and what changed goes
// back into the objects. A band runs exactly when running it one after
// another with the others would have touched the buffer.

#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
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

// The section is designed anew from the current settings in every block in
// which the band is on. Settings without a stable section (Q <= 0, a
// frequency whose angle 2 pi f / fs has a sine of 0 or less, a rate of 0, NaN
// or infinite values) leave the buffer and the history as they were.
bool GatherPeakingBand(PeakingSection* section, AkUInt8 enabled, float gainDb, float frequencyHz, float q,
                       float sampleRate, PeakingKernel& kernel)
{
    if (enabled == 0 || section == nullptr) return false;
    section->updateCoefficients(gainDb, frequencyHz, q, sampleRate);
    if (!section->hasStableCoefficients()) return false;
    kernel = PeakingKernel::of(*section);
    return true;
}

}  // namespace

void QuorbelFX::RunBands(AkUInt32 frames)
{
    BandChain chain = GatherBandChain();
    chain.run(static_cast<int>(frames));
    ScatterBandChain(chain);
}

BandChain QuorbelFX::GatherBandChain()
{
    const EqSettings& s = params_->settings;
    const float sampleRate = static_cast<float>(sampleRate_);
    BandChain chain;
    const bool runs[BandChain::kBandCount] = {
        GatherButterworthBand(butterworthBands_[0], s.band1Enabled, chain.band1),
        GatherPeakingBand(peakingSections_[0], s.band2Enabled, s.band2GainDb, s.band2FrequencyHz, s.band2Q,
                          sampleRate, chain.band2),
        GatherPeakingBand(peakingSections_[1], s.band3Enabled, s.band3GainDb, s.band3FrequencyHz, s.band3Q,
                          sampleRate, chain.band3),
        GatherButterworthBand(butterworthBands_[1], s.band4Enabled, chain.band4),
    };
    for (int band = 0; band < BandChain::kBandCount; ++band) {
        if (runs[band]) chain.running |= 1u << band;
    }
    chain.buffers = {TargetBuffer(s.band1Channel), TargetBuffer(s.band2Channel), TargetBuffer(s.band3Channel),
                     TargetBuffer(s.band4Channel)};
    return chain;
}

void QuorbelFX::ScatterBandChain(const BandChain& chain)
{
    if (chain.runs(0)) chain.band1.storeState(*butterworthBands_[0].channel);
    if (chain.runs(1)) chain.band2.storeHistory(*peakingSections_[0]);
    if (chain.runs(2)) chain.band3.storeHistory(*peakingSections_[1]);
    if (chain.runs(3)) chain.band4.storeState(*butterworthBands_[1].channel);
}

}  // namespace quorbel
