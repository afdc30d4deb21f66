#include "SoundEnginePlugin/EqBands.h"

#include "SoundEnginePlugin/BandChanges.h"
#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandKinds.h"
#include "SoundEnginePlugin/BandSettings.h"

namespace quorbel {

// Each band's design goes into its object whether the band is on or off: a
// Butterworth band's object keeps its shape for the next change.
bool EqBands::build(AK::IAkPluginMemAlloc& allocator, const EqSettings& settings, double sampleRate)
{
    applied_ = settings;
    sampleRate_ = sampleRate;
    chain_ = BandChain{};
    chain_.rate = sampleRate;
    heard_ = false;
    bool complete = true;
    for (int band = 0; band < kBandCount; ++band) {
        const bool obtained = storage_.obtain(allocator, band);
        complete = complete && obtained;
        if (!obtained) continue;
        const BandSettings s = bandSettings(settings, band);
        if (kindOf(band) == BandKind::Butterworth) {
            const BandDesign<double>& design = storage_.butterworth(band)->design(s, sampleRate);
            if (design.runs()) chain_.setAtOnce(band, design, s.onSide(), true);
        } else {
            BandDesign<float>& design = *storage_.peaking(band);
            design = designPeakingBand(s, sampleRate);
            if (design.runs()) chain_.setAtOnce(band, design, s.onSide(), true);
        }
    }
    return complete;
}

void EqBands::release(AK::IAkPluginMemAlloc& allocator)
{
    chain_ = BandChain{};
    storage_.releaseAll(allocator);
}

void EqBands::reset()
{
    // The chain runs the designs it holds, without glides, from silence; the
    // biases go on.
    chain_.settleAndClear();
    heard_ = false;
}

void EqBands::applyChanges(AK::IAkPluginMemAlloc& allocator, const EqSettings& now)
{
    BandChanges changes(chain_, storage_, allocator, sampleRate_, heard_);
    for (int band = 0; band < kBandCount; ++band) {
        changes.apply(band, bandSettings(applied_, band), bandSettings(now, band));
    }
    applied_ = now;
}

void EqBands::run(float* mid, float* side, AkUInt32 frames)
{
    // The buffers are new in every block.
    chain_.useBuffers(mid, side);
    chain_.run(static_cast<int>(frames));
    chain_.clearNonFiniteMemory();
    if (frames > 0) heard_ = true;
}

}  // namespace quorbel
