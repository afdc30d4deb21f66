#pragma once
// The effect: a four-band mid-side equaliser working in place on stereo
// blocks. Band 1 and band 4 are Butterworth bands, bands 2 and 3 peaking
// sections; each runs on the mid or the side signal as its settings choose.
// Settings may move at every block; each band keeps its memory across a
// change unless the change makes it a different band.

#include <array>

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/ButterworthBand.h"
#include "SoundEnginePlugin/EqSettings.h"
#include "SoundEnginePlugin/MidSideScratch.h"
#include "SoundEnginePlugin/PeakingSection.h"
#include "host/IAkPlugin.h"

namespace quorbel {

class QuorbelFXParams;

class QuorbelFX final : public AK::IAkInPlaceEffectPlugin {
public:
    QuorbelFX() = default;
    // Releases nothing: Term releases the bands.
    ~QuorbelFX() = default;

    AKRESULT Term(AK::IAkPluginMemAlloc* allocator) override;
    AKRESULT Reset() override;
    AKRESULT GetPluginInfo(AkPluginInfo& info) override;
    // AK_InsufficientMemory when a band object could not be obtained; the
    // instance then runs without that band, and asks again at the next
    // settings change. A second Init first releases what the first built.
    AKRESULT Init(AK::IAkPluginMemAlloc* allocator, AK::IAkEffectPluginContext* context,
                  AK::IAkPluginParam* params, AkAudioFormat& format) override;
    void Execute(AkAudioBuffer* buffer) override;
    AKRESULT TimeSkip(AkUInt32 frames) override;

private:
    // Both Butterworth bands and both peaking sections; false when any
    // object could not be obtained.
    bool BuildBands();
    void ReleaseBands(AK::IAkPluginMemAlloc* allocator);

    // Brings every band to the settings after a change. A band's design
    // follows its settings at once; what the audio hears of the change the
    // band chain spreads over its next glide: a band that stays on, on the
    // same signal, glides from its old design to its new one, its history
    // carried (a new Butterworth shape included); a band switched on starts
    // from silence and fades in; a band switched off fades out; a band moved
    // between mid and side fades out there and in afresh on the other. Before
    // the first block after Init or Reset every change takes effect at once.
    // A band whose settings did not change is left exactly as it was.
    void ApplySettingChanges();
    void UpdateButterworthBand(int slot, const BandSettings& before, const BandSettings& after);
    void UpdatePeakingBand(int slot, const BandSettings& before, const BandSettings& after);
    void StopPeakingBand(int chained, const BandSettings& before);
    // The bell at 0 dB with these settings' frequency and Q.
    PeakingSection PassingBell(const BandSettings& settings) const;
    // Tells the chain what band `band` (0 to 3) is to do now; `renewed`: its
    // objects are new, which a change taken at once starts from silence.
    template <class Design>
    void RetargetBand(int band, bool runs, bool side, const Design& design, const DesignPoint& at, bool renewed);
    // Where a band's design sits, for the glides through designs.
    static DesignPoint ButterworthPoint(const ButterworthBand& band);
    DesignPoint PeakingPoint(const BandSettings& settings) const;

    // False, with nothing obtained kept, when a buffer the block needs is missing.
    bool EncodeMidSide(const AkAudioBuffer& buffer, AkUInt32 frames);
    void DecodeMidSide(AkAudioBuffer& buffer, AkUInt32 frames);
    void ReleaseScratch();
    float* TargetBuffer(BandChannel channel) const;

    // False when either object of the band could not be obtained.
    bool CreateBandFilters(ButterworthTypeCode type, ButterworthBand& band);
    // Order 2, the stream's rate and the band's cutoff, gain and Q to the
    // holder, unclamped; then the processing filter takes them over clamped.
    void ApplyBandSettings(ButterworthBand& band, const BandSettings& settings);
    // The same for a band that keeps its memory: its new cutoff and gain.
    void RedesignBand(ButterworthBand& band, const BandSettings& settings);
    static void ResetBand(ButterworthBand& band);
    // Whether the band has the one designed stage the chain runs.
    static bool HasStage(const ButterworthBand& band);
    static void ReleaseBand(ButterworthBand& band, AK::IAkPluginMemAlloc& allocator);

    // A peaking section's coefficients from the band's settings; whether
    // they can run (both poles inside the unit circle, every value finite).
    bool DesignPeakingBand(int slot, const BandSettings& settings);

    // The chain as the settings are, with nothing to glide from: after Init.
    void ConfigureChainAtOnce();
    // Bands 1 to 4 over the block, through the band chain.
    void RunBands(AkUInt32 frames);

    QuorbelFXParams* params_ = nullptr;
    AK::IAkPluginMemAlloc* allocator_ = nullptr;
    AK::IAkEffectPluginContext* context_ = nullptr;  // kept, never called
    std::array<ButterworthBand, 2> butterworthBands_{};   // band 1, band 4
    std::array<PeakingSection*, 2> peakingSections_{};    // band 2, band 3
    double sampleRate_ = 0.0;
    MidSideScratch scratch_{};

    // The settings the bands were last built or designed from.
    EqSettings applied_{};

    // What the blocks run with: every band's coefficients, memory and glide,
    // kept from block to block.
    BandChain chain_{};
    // Whether a block has run since Init or Reset: until then a change has
    // nothing to glide from.
    bool heard_ = false;
};

// The effect factory: a new instance from `allocator`, or null.
AK::IAkPlugin* CreateQuorbelFX(AK::IAkPluginMemAlloc* allocator);

}  // namespace quorbel
