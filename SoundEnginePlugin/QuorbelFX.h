#pragma once
// The effect: a four-band mid-side equaliser working in place on stereo
// blocks. Band 1 and band 4 are Butterworth bands, bands 2 and 3 peaking
// sections; each runs on the mid or the side signal as its settings choose.

#include <array>

#include "SoundEnginePlugin/BandChain.h"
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
    // instance then runs without that band until the bands are rebuilt.
    AKRESULT Init(AK::IAkPluginMemAlloc* allocator, AK::IAkEffectPluginContext* context,
                  AK::IAkPluginParam* params, AkAudioFormat& format) override;
    void Execute(AkAudioBuffer* buffer) override;
    AKRESULT TimeSkip(AkUInt32 frames) override;

private:
    // Both Butterworth bands and both peaking sections; false when any
    // object could not be obtained.
    bool BuildBands();
    void ReleaseBands(AK::IAkPluginMemAlloc* allocator);

    // False, with nothing obtained kept, when either buffer is missing.
    bool EncodeMidSide(const AkAudioBuffer& buffer, AkUInt32 frames);
    void DecodeMidSide(AkAudioBuffer& buffer, AkUInt32 frames);
    void ReleaseScratch();
    float* TargetBuffer(BandChannel channel) const;

    // False when either object of the band could not be obtained.
    bool CreateBandFilters(ButterworthTypeCode type, ButterworthBand& band);
    void ApplyBandSettings(filters::DesignedFilter* processingFilter, filters::DesignedFilter* parameterHolder,
                           float frequencyHz, float gainDb, float q);
    static void ResetBand(ButterworthBand& band);
    static void ReleaseBand(ButterworthBand& band, AK::IAkPluginMemAlloc& allocator);

    // Bands 1 to 4 over the block: gathered from the band objects into one
    // band chain, run, and their state written back.
    void RunBands(AkUInt32 frames);
    BandChain GatherBandChain();
    void ScatterBandChain(const BandChain& chain);

    QuorbelFXParams* params_ = nullptr;
    AK::IAkPluginMemAlloc* allocator_ = nullptr;
    AK::IAkEffectPluginContext* context_ = nullptr;  // kept, never called
    std::array<ButterworthBand, 2> butterworthBands_{};   // band 1, band 4
    std::array<PeakingSection*, 2> peakingSections_{};    // band 2, band 3
    double sampleRate_ = 0.0;
    MidSideScratch scratch_{};
};

// The effect factory: a new instance from `allocator`, or null.
AK::IAkPlugin* CreateQuorbelFX(AK::IAkPluginMemAlloc* allocator);

}  // namespace quorbel
