/*
 * Carries the host's plug-in calls to the bands and the scratch buffers. Init stores the host's
 * objects and the sample rate, then builds the bands from them; until then Execute finds null
 * pointers and leaves the audio alone. Later settings reach the bands only inside Execute, when
 * the change mask is set.
 */
#include "SoundEnginePlugin/QuorbelFX.h"

#include <algorithm>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "SoundEnginePlugin/ScopedFlushToZero.h"

namespace quorbel {

AKRESULT QuorbelFX::Term(AK::IAkPluginMemAlloc* allocator)
{
    ReleaseBands(allocator);
    // The object lives in the allocator's storage, so it is destroyed by hand and then freed. The
    // bands must go first, and no member may be touched from here on.
    this->~QuorbelFX();
    allocator->Free(this);
    return AK_Success;
}

AKRESULT QuorbelFX::Reset()
{
    bands_.reset();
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
    // Must come before the assignments below: the old bands go back to the allocator they were
    // built with, which may not be the new one.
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
    if (frames > 0 && buffer->pData == nullptr) return;
    const ScopedFlushToZero flushToZero;

    // Without both buffers the block stays as the host gave it, and a pending
    // change waits for the next block.
    if (!EncodeMidSide(*buffer, frames)) return;

    if (params_->changeMask.any()) {
        bands_.applyChanges(*allocator_, params_->settings);
        params_->changeMask.clear();
    }

    bands_.run(scratch_.mid(), scratch_.side(), frames);

    // Also gives the scratch buffers back, so no path may return between a successful encode and
    // this call.
    DecodeMidSide(*buffer, frames);
}

bool QuorbelFX::BuildBands() { return bands_.build(*allocator_, params_->settings, sampleRate_); }

void QuorbelFX::ReleaseBands(AK::IAkPluginMemAlloc* allocator) { bands_.release(*allocator); }

bool QuorbelFX::EncodeMidSide(const AkAudioBuffer& buffer, AkUInt32 frames)
{
    return scratch_.encode(*allocator_, buffer, frames);
}

void QuorbelFX::DecodeMidSide(AkAudioBuffer& buffer, AkUInt32 frames) { scratch_.decode(*allocator_, buffer, frames); }

// Skipped frames leave the bands' memory and any pending change as they were.
AKRESULT QuorbelFX::TimeSkip(AkUInt32 /*frames*/) { return AK_DataReady; }

}  // namespace quorbel
