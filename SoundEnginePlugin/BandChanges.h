#pragma once
// What a settings change asks of each band. The band takes its new design at
// once; the band chain then moves it there over its next glide, from
// wherever the band is: a band that stays on, on the same signal, glides
// from its old design to its new one, its history carried; a band switched
// on starts from silence and fades in; a band switched off fades out; a band
// moved between mid and side, or a Butterworth band given another shape,
// fades out as it is and in afresh as it becomes. A bell switched on or off
// glides its gain from or to 0 dB instead of fading. Before the first block
// after Init or Reset every change takes effect at once. A band whose
// settings did not change is not touched, so sending a setting its current
// value changes no output bit.

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/BandStorage.h"
#include "host/IAkPluginMemAlloc.h"

namespace quorbel {

class BandChanges {
public:
    // `heard`: a block has run since Init or Reset, so a change has
    // something to glide from.
    BandChanges(BandChain& chain, BandStorage& storage, AK::IAkPluginMemAlloc& allocator, double sampleRate,
                bool heard)
        : chain_(chain), storage_(storage), allocator_(allocator), sampleRate_(sampleRate), heard_(heard)
    {
    }

    // Band `band` (0 to 3) from the settings it had to those it has now. A
    // band missing its object asks for it again.
    void apply(int band, const BandSettings& before, const BandSettings& after);

private:
    void updateButterworthBand(int band, const BandSettings& before, const BandSettings& after);
    void updatePeakingBand(int band, const BandSettings& before, const BandSettings& after);
    void stopPeakingBand(int band, const BandSettings& before);
    // Tells the chain what the band is to do now; `renewed`: another shape,
    // or an object new to the band, which a change taken at once starts from
    // silence.
    template <typename T>
    void retarget(int band, bool side, const BandDesign<T>& design, bool renewed);

    BandChain& chain_;
    BandStorage& storage_;
    AK::IAkPluginMemAlloc& allocator_;
    double sampleRate_;
    bool heard_;
};

}  // namespace quorbel
