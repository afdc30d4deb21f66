#include "SoundEnginePlugin/BandChanges.h"

#include "SoundEnginePlugin/BandKinds.h"

namespace quorbel {

void BandChanges::apply(int band, const BandSettings& before, const BandSettings& after)
{
    if (kindOf(band) == BandKind::Butterworth) {
        updateButterworthBand(band, before, after);
    } else {
        updatePeakingBand(band, before, after);
    }
}

void BandChanges::updateButterworthBand(int band, const BandSettings& before, const BandSettings& after)
{
    if (!after.on()) {
        if (before.on()) retarget(band, after.onSide(), BandDesign<double>::passing(PassReason::Off), false);
        return;
    }

    // The object remembers the shape the band last had, switched off or not.
    ButterworthBand* object = storage_.butterworth(band);
    bool renewed = false;
    if (object == nullptr) {
        renewed = true;
        storage_.obtain(allocator_, band);
        object = storage_.butterworth(band);
    } else if (object->last.at.shape != butterworthShapeOf(after.type)) {
        renewed = true;
    } else if (before.on() && before.onSide() == after.onSide() && sameBits(before.frequencyHz, after.frequencyHz) &&
               sameBits(before.gainDb, after.gainDb)) {
        // Q reaches no Butterworth design, and the type code only through its shape.
        return;
    }
    if (object == nullptr) {
        retarget(band, after.onSide(), BandDesign<double>::passing(PassReason::NoBandObject), renewed);
        return;
    }
    retarget(band, after.onSide(), object->design(after, sampleRate_), renewed);
}

// A bell at 0 dB passes its input through, so a bell switched on or off, or
// made to pass through by settings that have no stable section, glides its
// gain from or to 0 dB at its frequency and Q instead of fading.
void BandChanges::updatePeakingBand(int band, const BandSettings& before, const BandSettings& after)
{
    if (!after.on()) {
        if (before.on()) stopPeakingBand(band, before);
        return;
    }
    if (storage_.peaking(band) == nullptr) {
        storage_.obtain(allocator_, band);
    } else if (before.on() && before.onSide() == after.onSide() && sameBits(before.gainDb, after.gainDb) &&
               sameBits(before.frequencyHz, after.frequencyHz) && sameBits(before.q, after.q)) {
        return;
    }
    BandDesign<float>* object = storage_.peaking(band);
    const BandDesign<float> design =
        object != nullptr ? designPeakingBand(after, sampleRate_) : BandDesign<float>::passing(PassReason::NoBandObject);
    if (object != nullptr) *object = design;
    if (heard_ && !design.runs()) {
        stopPeakingBand(band, before);
        return;
    }
    if (heard_ && design.runs() && !chain_.runs(band)) {
        const BandDesign<float> through = designPassingBell(after, sampleRate_);
        if (through.runs()) {
            chain_.glideIn(band, through, design, after.onSide());
            return;
        }
    }
    retarget(band, after.onSide(), design, false);
}

// A band that runs glides out through its own frequency and Q at 0 dB.
void BandChanges::stopPeakingBand(int band, const BandSettings& before)
{
    const bool stopping = chain_.has(chain_.stopping, band) && !chain_.has(chain_.switching, band);
    if (!heard_ || !chain_.runs(band) || stopping) {
        retarget(band, before.onSide(), BandDesign<float>::passing(PassReason::Off), false);
        return;
    }
    const BandDesign<float> through = designPassingBell(before, sampleRate_);
    if (through.runs() && !chain_.has(chain_.switching, band)) {
        chain_.glideOut(band, through);
    } else {
        chain_.fadeOut(band);
    }
}

template <typename T>
void BandChanges::retarget(int band, bool side, const BandDesign<T>& design, bool renewed)
{
    BandChain& c = chain_;
    const bool runs = design.runs();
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
    // Another shape, the other signal, or a restart already waiting: the
    // band fades out as it is and in again as it becomes. No glide runs
    // between two shapes, whose straight line could pass through loud filters.
    if (renewed || c.has(c.switching, band) || c.has(c.onSide, band) != side) {
        c.fadeOutAndRestart(band, design, side);
        return;
    }
    c.glideTo(band, design);
}

}  // namespace quorbel
