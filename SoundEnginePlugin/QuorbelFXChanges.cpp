// What a settings change does to each band. A band is the same band after a
// change when it stays on, stays on the same signal and keeps its kind (for
// bands 1 and 4 the Butterworth shape its type code resolves to; bands 2 and
// 3 are always peaking): then its new coefficients continue from its memory,
// the alternating bias included, and nothing is allocated. Any other band
// that is on starts from silence. A band that is off keeps nothing for
// later: switching it on starts it afresh. A band whose settings did not
// change is not touched, so sending a setting its current value changes no
// output bit.

#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"

namespace quorbel {

void QuorbelFX::ApplySettingChanges()
{
    StoreBandChain();
    const EqSettings& now = params_->settings;
    UpdateButterworthBand(0, bandSettings(applied_, 1), bandSettings(now, 1));
    UpdateButterworthBand(1, bandSettings(applied_, 4), bandSettings(now, 4));
    UpdatePeakingBand(0, bandSettings(applied_, 2), bandSettings(now, 2));
    UpdatePeakingBand(1, bandSettings(applied_, 3), bandSettings(now, 3));
    applied_ = now;
}

void QuorbelFX::UpdateButterworthBand(int slot, const BandSettings& before, const BandSettings& after)
{
    if (!after.on()) return;
    ButterworthBand& band = butterworthBands_[static_cast<std::size_t>(slot)];

    // Another shape is another filter object; a band missing an object
    // asks for both again.
    if (!band.isComplete() || band.processingFilter->shape() != butterworthShapeOf(after.type)) {
        ReleaseBand(band, *allocator_);
        CreateBandFilters(after.type, band);
        ApplyBandSettings(band, after);
        return;
    }
    if (!before.on() || before.onSide() != after.onSide()) {
        RestartBand(band);
        ApplyBandSettings(band, after);
        return;
    }
    // Q reaches no Butterworth design, and the type code only through its shape.
    if (!sameBits(before.frequencyHz, after.frequencyHz) || !sameBits(before.gainDb, after.gainDb)) {
        RedesignBand(band, after);
    }
}

void QuorbelFX::UpdatePeakingBand(int slot, const BandSettings& before, const BandSettings& after)
{
    if (!after.on()) return;
    const auto index = static_cast<std::size_t>(slot);
    PeakingSection*& section = peakingSections_[index];

    if (section == nullptr) {
        section = NewFromHost<PeakingSection>(*allocator_, __FILE__, __LINE__);
        if (section != nullptr) section->zeroAll();
        peakingDesigned_[index] = false;
        return;
    }
    if (!before.on() || before.onSide() != after.onSide()) {
        section->zeroAll();
        peakingDesigned_[index] = false;
        return;
    }
    if (!sameBits(before.gainDb, after.gainDb) || !sameBits(before.frequencyHz, after.frequencyHz) ||
        !sameBits(before.q, after.q)) {
        peakingDesigned_[index] = false;
    }
}

}  // namespace quorbel
