/*
 * Runs a stereo equaliser through its host lifecycle: set-up, per-block processing, reset and
 * teardown. Init builds the band objects from the host allocator and hands their designs to the
 * band chain. Each Execute then encodes left and right to mid and side, takes over pending
 * settings, runs the chain and decodes back into the same buffer. Term must come last, since it
 * frees the instance itself.
 */
#include "SoundEnginePlugin/QuorbelFX.h"

#include <algorithm>

#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "SoundEnginePlugin/ScopedFlushToZero.h"

namespace quorbel {

AKRESULT QuorbelFX::Term(AK::IAkPluginMemAlloc* allocator)
{
    // The destructor releases nothing, so the bands have to go first, while the members that point
    // to them still exist.
    ReleaseBands(allocator);
    this->~QuorbelFX();
    allocator->Free(this);
    return AK_Success;
}

AKRESULT QuorbelFX::Reset()
{
    ResetBand(butterworthBands_[0]);
    // This wipes the coefficients along with the histories; the chain keeps sounding because it
    // runs on coefficients of its own.
    if (peakingSections_[0] != nullptr) peakingSections_[0]->zeroAll();
    ResetBand(butterworthBands_[1]);
    if (peakingSections_[1] != nullptr) peakingSections_[1]->zeroAll();
    // The chain runs the designs it holds, without glides, from silence; the
    // biases go on. Until the next block a change takes effect at once.
    chain_.settleAndClear();
    // With this false, RetargetBand sets or stops bands at once instead of gliding or fading.
    heard_ = false;
    return AK_Success;
}

AKRESULT QuorbelFX::GetPluginInfo(AkPluginInfo& info)
{
    info.eType = kPluginType;
    info.uBuildVersion = kAkPluginBuildVersion;
    info.bIsInPlace = true;
    info.bCanProcessObjects = false;
    return AK_Success;
}

AKRESULT QuorbelFX::Init(AK::IAkPluginMemAlloc* allocator, AK::IAkEffectPluginContext* context,
                         AK::IAkPluginParam* params, AkAudioFormat& format)
{
    // On a repeated Init the old bands go back to the allocator they came from, before the member
    // is overwritten.
    if (allocator_ != nullptr) ReleaseBands(allocator_);
    params_ = static_cast<QuorbelFXParams*>(params);
    allocator_ = allocator;
    context_ = context;
    sampleRate_ = static_cast<double>(format.uSampleRate);
    return BuildBands() ? AK_Success : AK_InsufficientMemory;
}

void QuorbelFX::Execute(AkAudioBuffer* buffer)
{
    if (buffer == nullptr || buffer->NumChannels() != 2) return;
    if (params_ == nullptr || allocator_ == nullptr) return;
    // Channel 1 starts uMaxFrames after channel 0: never go past it.
    const AkUInt32 frames = std::min(buffer->uValidFrames, buffer->uMaxFrames);
    // A null data pointer is accepted when there are zero frames.
    if (frames > 0 && buffer->pData == nullptr) return;
    const ScopedFlushToZero flushToZero;

    // Without both buffers the block stays as the host gave it, and a pending
    // change waits for the next block.
    if (!EncodeMidSide(*buffer, frames)) return;

    if (params_->changeMask.any()) {
        ApplySettingChanges();
        params_->changeMask.clear();
    }

    RunBands(frames);

    DecodeMidSide(*buffer, frames);
}

AKRESULT QuorbelFX::TimeSkip(AkUInt32 /*frames*/) { return AK_DataReady; }

bool QuorbelFX::BuildBands()
{
    const EqSettings& s = params_->settings;
    applied_ = s;
    bool complete = CreateBandFilters(s.band1Type, butterworthBands_[0]);
    ApplyBandSettings(butterworthBands_[0], bandSettings(s, 1));
    // The call stands left of && so that band 4 is still created when band 1 failed.
    complete = CreateBandFilters(s.band4Type, butterworthBands_[1]) && complete;
    ApplyBandSettings(butterworthBands_[1], bandSettings(s, 4));

    for (PeakingSection*& section : peakingSections_) {
        section = NewFromHost<PeakingSection>(*allocator_, __FILE__, __LINE__);
        if (section != nullptr) {
            section->zeroAll();
        } else {
            complete = false;
        }
    }
    // Comes last because it reads applied_ and the finished band objects; a missing one is left
    // out of the chain.
    ConfigureChainAtOnce();
    return complete;
}

void QuorbelFX::ReleaseBands(AK::IAkPluginMemAlloc* allocator)
{
    // Taking the pointer by reference nulls the member itself, so a second release frees nothing
    // twice.
    const auto releaseSection = [allocator](PeakingSection*& section) {
        if (section != nullptr) allocator->Free(section);
        section = nullptr;
    };
    chain_ = BandChain{};
    ReleaseBand(butterworthBands_[0], *allocator);
    releaseSection(peakingSections_[0]);
    ReleaseBand(butterworthBands_[1], *allocator);
    releaseSection(peakingSections_[1]);
}

}  // namespace quorbel
