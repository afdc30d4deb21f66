#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/HostAllocation.h"
#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"

namespace quorbel {

namespace {

using filters::DesignedFilter;
using filters::ParamTag;

// The processing filter is always requested before the holder, and the
// holder is requested even when the first request failed.
template <class Design>
void CreateFiltersOfDesign(AK::IAkPluginMemAlloc& allocator, ButterworthBand& band)
{
    auto* processing = NewFromHost<filters::PlainFilter<Design>>(allocator, __FILE__, __LINE__);
    band.processingFilter = processing;
    band.stages = processing != nullptr ? &processing->core().chain : nullptr;
    band.channel = processing != nullptr ? &processing->channelState(0) : nullptr;
    band.parameterHolder = NewFromHost<filters::RampedFilter<Design>>(allocator, __FILE__, __LINE__);
}

void DestroyFilter(AK::IAkPluginMemAlloc& allocator, DesignedFilter*& filter)
{
    if (filter == nullptr) return;
    // The storage starts at the complete object, which a pointer to the base
    // need not; take its address before the object ends.
    void* storage = dynamic_cast<void*>(filter);
    filter->~DesignedFilter();
    allocator.Free(storage);
    filter = nullptr;
}

}  // namespace

bool QuorbelFX::CreateBandFilters(ButterworthTypeCode type, ButterworthBand& band)
{
    switch (butterworthShapeOf(type)) {
    case filters::FilterShape::LowPass:
        CreateFiltersOfDesign<filters::ButterworthLowPassDesign>(*allocator_, band);
        break;
    case filters::FilterShape::HighPass:
        CreateFiltersOfDesign<filters::ButterworthHighPassDesign>(*allocator_, band);
        break;
    case filters::FilterShape::LowShelf:
        CreateFiltersOfDesign<filters::ButterworthLowShelfDesign>(*allocator_, band);
        break;
    case filters::FilterShape::HighShelf:
        CreateFiltersOfDesign<filters::ButterworthHighShelfDesign>(*allocator_, band);
        break;
    }
    return band.isComplete();
}

void QuorbelFX::ApplyBandSettings(DesignedFilter* processingFilter, DesignedFilter* parameterHolder,
                                  float frequencyHz, float gainDb, float q)
{
    if (processingFilter == nullptr || parameterHolder == nullptr) return;

    // Every design takes order, rate and cutoff; the shelves take the gain
    // too; none takes Q.
    const struct {
        ParamTag tag;
        double value;
    } settings[] = {
        {ParamTag::Order, 2.0},
        {ParamTag::SampleRate, sampleRate_},
        {ParamTag::Frequency, static_cast<double>(frequencyHz)},
        {ParamTag::Gain, static_cast<double>(gainDb)},
        {ParamTag::Q, static_cast<double>(q)},
    };
    filters::ParamVector params = parameterHolder->currentParams();
    for (const auto& setting : settings) {
        const int index = parameterHolder->indexOfTag(setting.tag);
        if (index != -1) params[static_cast<std::size_t>(index)] = setting.value;
    }
    // A new holder designs at its first application and starts no transition.
    parameterHolder->assignParams(params);
    processingFilter->adoptParamsFrom(parameterHolder);
}

void QuorbelFX::ApplyBandSettings(ButterworthBand& band, const BandSettings& settings)
{
    ApplyBandSettings(band.processingFilter, band.parameterHolder, settings.frequencyHz, settings.gainDb, settings.q);
}

void QuorbelFX::ResetBand(ButterworthBand& band)
{
    if (band.processingFilter != nullptr) band.processingFilter->clearState();
    if (band.parameterHolder != nullptr) band.parameterHolder->clearState();
}

void QuorbelFX::RestartBand(ButterworthBand& band)
{
    ResetBand(band);
    if (band.channel != nullptr) band.channel->bias = filters::kInitialAlternatingBias;
}

void QuorbelFX::ReleaseBand(ButterworthBand& band, AK::IAkPluginMemAlloc& allocator)
{
    band.stages = nullptr;
    band.channel = nullptr;
    DestroyFilter(allocator, band.processingFilter);
    DestroyFilter(allocator, band.parameterHolder);
}

}  // namespace quorbel
