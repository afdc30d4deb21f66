#pragma once
// The effect: a four-band mid-side equaliser working in place on stereo
// blocks. Band 1 and band 4 are Butterworth bands, bands 2 and 3 peaking
// sections; each runs on the mid or the side signal as its settings choose.
// A block is a straight line: left and right to mid and side, a pending
// settings change brought to the bands, the bands, back to left and right.
// Settings may move at every block; each band keeps its memory across a
// change unless the change makes it a different band (BandChanges.h).

#include "SoundEnginePlugin/EqBands.h"
#include "SoundEnginePlugin/MidSideScratch.h"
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
    // Every band's object and its design from the settings, at Init; false
    // when any object could not be obtained.
    bool BuildBands();
    void ReleaseBands(AK::IAkPluginMemAlloc* allocator);
    // The block's left and right to mid and side, and back; false, with
    // nothing obtained kept, when a buffer the block needs is missing.
    bool EncodeMidSide(const AkAudioBuffer& buffer, AkUInt32 frames);
    void DecodeMidSide(AkAudioBuffer& buffer, AkUInt32 frames);

    QuorbelFXParams* params_ = nullptr;
    AK::IAkPluginMemAlloc* allocator_ = nullptr;
    AK::IAkEffectPluginContext* context_ = nullptr;  // kept, never called
    MidSideScratch scratch_{};
    EqBands bands_{};
    double sampleRate_ = 0.0;
};

// The effect factory: a new instance from `allocator`, or null.
AK::IAkPlugin* CreateQuorbelFX(AK::IAkPluginMemAlloc* allocator);

}  // namespace quorbel
