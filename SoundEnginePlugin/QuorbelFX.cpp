#include "SoundEnginePlugin/QuorbelFX.h"

#include <algorithm>

#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"

namespace quorbel {

AKRESULT QuorbelFX::Term(AK::IAkPluginMemAlloc* allocator)
{
    ReleaseBands(allocator);
    this->~QuorbelFX();
    allocator->Free(this);
    return AK_Success;
}

AKRESULT QuorbelFX::Reset()
{
    ResetBand(butterworthBands_[0]);
    if (peakingSections_[0] != nullptr) peakingSections_[0]->zeroAll();
    ResetBand(butterworthBands_[1]);
    if (peakingSections_[1] != nullptr) peakingSections_[1]->zeroAll();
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

    // Without both buffers the block stays as the host gave it, and a pending
    // change waits for the next block.
    if (!EncodeMidSide(*buffer, frames)) return;

    if (params_->changeMask.any()) {
        ReleaseBands(allocator_);
        BuildBands();
        params_->changeMask.clear();
    }

    const EqSettings& s = params_->settings;
    RunButterworthBand(butterworthBands_[0], s.band1Enabled, s.band1Channel, frames);
    RunPeakingBand(peakingSections_[0], s.band2Enabled, s.band2Channel, s.band2GainDb, s.band2FrequencyHz,
                   s.band2Q, frames);
    RunPeakingBand(peakingSections_[1], s.band3Enabled, s.band3Channel, s.band3GainDb, s.band3FrequencyHz,
                   s.band3Q, frames);
    RunButterworthBand(butterworthBands_[1], s.band4Enabled, s.band4Channel, frames);

    DecodeMidSide(*buffer, frames);
}

AKRESULT QuorbelFX::TimeSkip(AkUInt32 /*frames*/) { return AK_DataReady; }

bool QuorbelFX::BuildBands()
{
    const EqSettings& s = params_->settings;
    bool complete = CreateBandFilters(s.band1Type, butterworthBands_[0]);
    ApplyBandSettings(butterworthBands_[0].processingFilter, butterworthBands_[0].parameterHolder,
                      s.band1FrequencyHz, s.band1GainDb, s.band1Q);
    complete = CreateBandFilters(s.band4Type, butterworthBands_[1]) && complete;
    ApplyBandSettings(butterworthBands_[1].processingFilter, butterworthBands_[1].parameterHolder,
                      s.band4FrequencyHz, s.band4GainDb, s.band4Q);

    for (PeakingSection*& section : peakingSections_) {
        section = NewFromHost<PeakingSection>(*allocator_, __FILE__, __LINE__);
        if (section != nullptr) {
            section->zeroAll();
        } else {
            complete = false;
        }
    }
    return complete;
}

void QuorbelFX::ReleaseBands(AK::IAkPluginMemAlloc* allocator)
{
    const auto releaseSection = [allocator](PeakingSection*& section) {
        if (section != nullptr) allocator->Free(section);
        section = nullptr;
    };
    ReleaseBand(butterworthBands_[0], *allocator);
    releaseSection(peakingSections_[0]);
    ReleaseBand(butterworthBands_[1], *allocator);
    releaseSection(peakingSections_[1]);
}

void QuorbelFX::RunButterworthBand(ButterworthBand& band, AkUInt8 enabled, BandChannel channel, AkUInt32 frames)
{
    if (enabled == 0 || !band.isComplete()) return;
    float* const channels[1] = {TargetBuffer(channel)};
    band.processingFilter->filterBlock(static_cast<int>(frames), channels);
}

void QuorbelFX::RunPeakingBand(PeakingSection* section, AkUInt8 enabled, BandChannel channel, float gainDb,
                               float frequencyHz, float q, AkUInt32 frames)
{
    if (enabled == 0 || section == nullptr) return;
    section->updateCoefficients(gainDb, frequencyHz, q, static_cast<float>(sampleRate_));
    // Settings without a stable section (Q <= 0, a frequency whose angle
    // 2 pi f / fs has a sine of 0 or less, a rate of 0, NaN or infinite
    // values) leave the buffer and the history as they were for this block.
    if (!section->hasStableCoefficients()) return;
    section->processInPlace(TargetBuffer(channel), static_cast<AkInt32>(frames), false);
}

}  // namespace quorbel
