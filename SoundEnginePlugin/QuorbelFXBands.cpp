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
    band.parameterHolder = NewFromHost<filters::RampedFilter<Design>>(allocator, __FILE__, __LINE__);
    if (!band.isComplete()) return;

    const DesignedFilter& filter = *processing;
    band.places = {filter.indexOfTag(ParamTag::Order), filter.indexOfTag(ParamTag::SampleRate),
                   filter.indexOfTag(ParamTag::Frequency), filter.indexOfTag(ParamTag::Gain),
                   filter.indexOfTag(ParamTag::Q)};
    band.cutoffBounds = filter.describeParam(band.places.frequency).clampBounds();
    if (band.places.gain != -1) band.gainBounds = filter.describeParam(band.places.gain).clampBounds();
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

void QuorbelFX::ApplyBandSettings(ButterworthBand& band, const BandSettings& settings)
{
    if (!band.isComplete()) return;

    // Every design takes order, rate and cutoff; the shelves take the gain
    // too; none takes Q.
    const ButterworthBand::ParamPlaces& at = band.places;
    const struct {
        int place;
        double value;
    } values[] = {
        {at.order, 2.0},
        {at.sampleRate, sampleRate_},
        {at.frequency, static_cast<double>(settings.frequencyHz)},
        {at.gain, static_cast<double>(settings.gainDb)},
        {at.q, static_cast<double>(settings.q)},
    };
    filters::ParamVector params = band.parameterHolder->currentParams();
    for (const auto& v : values) {
        if (v.place != -1) params[static_cast<std::size_t>(v.place)] = v.value;
    }
    // A new holder designs at its first application and starts no transition.
    band.parameterHolder->assignParams(params);
    band.processingFilter->adoptParamsFrom(band.parameterHolder);
}

// A band that carries its memory across a change gets the new cutoff and
// gain exactly as ApplyBandSettings would give them: clamped by the
// processing filter's descriptors, with the rate and order it adopted when it
// was built, which no change moves. Only the processing filter is designed:
// the holder records the settings, and nothing reads its design, which would
// double the cost of every automated change.
void QuorbelFX::RedesignBand(ButterworthBand& band, const BandSettings& settings)
{
    if (!band.isComplete()) return;
    const auto frequency = static_cast<std::size_t>(band.places.frequency);
    const int gain = band.places.gain;
    filters::ParamVector held = band.parameterHolder->currentParams();
    held[frequency] = static_cast<double>(settings.frequencyHz);
    if (gain != -1) held[static_cast<std::size_t>(gain)] = static_cast<double>(settings.gainDb);
    band.parameterHolder->holdParams(held);

    filters::ParamVector params = band.processingFilter->currentParams();
    params[frequency] =
        filters::ParamDescriptor::clampBetween(static_cast<double>(settings.frequencyHz), band.cutoffBounds);
    if (gain != -1) {
        params[static_cast<std::size_t>(gain)] =
            filters::ParamDescriptor::clampBetween(static_cast<double>(settings.gainDb), band.gainBounds);
    }
    band.processingFilter->assignParams(params);
}

void QuorbelFX::ResetBand(ButterworthBand& band)
{
    if (band.processingFilter != nullptr) band.processingFilter->clearState();
    if (band.parameterHolder != nullptr) band.parameterHolder->clearState();
}

void QuorbelFX::ReleaseBand(ButterworthBand& band, AK::IAkPluginMemAlloc& allocator)
{
    band.stages = nullptr;
    DestroyFilter(allocator, band.processingFilter);
    DestroyFilter(allocator, band.parameterHolder);
}

}  // namespace quorbel
