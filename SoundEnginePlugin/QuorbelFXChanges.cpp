// What a settings change does to each band. The band objects take the new
// design at once; the band chain then moves each changed band to it over
// its next glide, from wherever the band is (see QuorbelFX.h). A band is the
// same band after a change when it stays on and on the same signal: then it
// glides with its history carried, a new Butterworth shape included. Any
// other change fades. A band whose settings did not change is not touched,
// so sending a setting its current value changes no output bit.

#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"

namespace quorbel {

void QuorbelFX::ApplySettingChanges()
{
    const EqSettings& now = params_->settings;
    UpdateButterworthBand(0, bandSettings(applied_, 1), bandSettings(now, 1));
    UpdateButterworthBand(1, bandSettings(applied_, 4), bandSettings(now, 4));
    UpdatePeakingBand(0, bandSettings(applied_, 2), bandSettings(now, 2));
    UpdatePeakingBand(1, bandSettings(applied_, 3), bandSettings(now, 3));
    applied_ = now;
}

void QuorbelFX::UpdateButterworthBand(int slot, const BandSettings& before, const BandSettings& after)
{
    ButterworthBand& band = butterworthBands_[static_cast<std::size_t>(slot)];
    const int chained = slot == 0 ? 0 : 3;
    if (!after.on()) {
        if (before.on()) RetargetBand(chained, false, after.onSide(), filters::SosStage{}, DesignPoint{}, false);
        return;
    }

    // Another shape is another filter object; a band missing an object
    // asks for both again.
    bool renewed = false;
    if (!band.isComplete() || band.processingFilter->shape() != butterworthShapeOf(after.type)) {
        ReleaseBand(band, *allocator_);
        CreateBandFilters(after.type, band);
        ApplyBandSettings(band, after);
        renewed = true;
    } else if (!before.on() || before.onSide() != after.onSide()) {
        ApplyBandSettings(band, after);
    } else if (!sameBits(before.frequencyHz, after.frequencyHz) || !sameBits(before.gainDb, after.gainDb)) {
        // Q reaches no Butterworth design, and the type code only through its shape.
        RedesignBand(band, after);
    } else {
        return;
    }
    const bool runs = HasStage(band);
    RetargetBand(chained, runs, after.onSide(), runs ? band.stages->stages[0] : filters::SosStage{},
                 ButterworthPoint(band), renewed);
}

// A bell at 0 dB passes its input through, so a bell switched on or off, or
// made to pass through by settings that have no stable section, glides its
// gain from or to 0 dB at its frequency and Q instead of fading.
void QuorbelFX::UpdatePeakingBand(int slot, const BandSettings& before, const BandSettings& after)
{
    const auto index = static_cast<std::size_t>(slot);
    PeakingSection*& section = peakingSections_[index];
    const int chained = slot + 1;
    if (!after.on()) {
        if (before.on()) StopPeakingBand(chained, before);
        return;
    }
    if (section == nullptr) {
        section = NewFromHost<PeakingSection>(*allocator_, __FILE__, __LINE__);
        if (section != nullptr) section->zeroAll();
    } else if (before.on() && before.onSide() == after.onSide() && sameBits(before.gainDb, after.gainDb) &&
               sameBits(before.frequencyHz, after.frequencyHz) && sameBits(before.q, after.q)) {
        return;
    }
    const bool runs = DesignPeakingBand(slot, after);
    if (heard_ && !runs) {
        StopPeakingBand(chained, before);
        return;
    }
    if (heard_ && runs && !chain_.runs(chained)) {
        const PeakingSection through = PassingBell(after);
        if (through.hasStableCoefficients()) {
            chain_.glideIn(chained, through, *section, PeakingPoint(after), after.onSide());
            return;
        }
    }
    RetargetBand(chained, runs, after.onSide(), runs ? *section : PeakingSection{}, PeakingPoint(after), false);
}

// A band that runs glides out through its own frequency and Q at 0 dB.
void QuorbelFX::StopPeakingBand(int chained, const BandSettings& before)
{
    const bool stopping = chain_.has(chain_.stopping, chained) && !chain_.has(chain_.switching, chained);
    if (!heard_ || !chain_.runs(chained) || stopping) {
        RetargetBand(chained, false, before.onSide(), PeakingSection{}, DesignPoint{}, false);
        return;
    }
    const PeakingSection through = PassingBell(before);
    if (before.on() && through.hasStableCoefficients() && !chain_.has(chain_.switching, chained)) {
        BandSettings passing = before;
        passing.gainDb = 0.0f;
        chain_.glideOut(chained, through, PeakingPoint(passing));
    } else {
        chain_.fadeOut(chained);
    }
}

PeakingSection QuorbelFX::PassingBell(const BandSettings& settings) const
{
    PeakingSection bell{};
    bell.updateCoefficients(0.0f, settings.frequencyHz, settings.q, static_cast<float>(sampleRate_));
    return bell;
}

}  // namespace quorbel
