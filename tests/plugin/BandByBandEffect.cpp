#include "tests/plugin/BandByBandEffect.h"

#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"

namespace quorbel::test {

namespace {

constexpr float kScale = 0.70710677f;

template <class Design>
void makeFilters(std::unique_ptr<filters::DesignedFilter>& processing, std::unique_ptr<filters::DesignedFilter>& holder)
{
    processing = std::make_unique<filters::PlainFilter<Design>>();
    holder = std::make_unique<filters::RampedFilter<Design>>();
}

}  // namespace

BandByBandEffect::BandByBandEffect(const QuorbelFXParams& params, double sampleRate)
    : params_(params), sampleRate_(sampleRate)
{
}

void BandByBandEffect::buildButterworth(Butterworth& band, AkInt32 type, float frequencyHz, float gainDb,
                                        bool processingMissing, bool holderMissing)
{
    // Type codes: 0 low pass, 2 high pass, 3 low shelf, anything else high shelf.
    switch (type) {
    case 0:
        makeFilters<filters::ButterworthLowPassDesign>(band.processing, band.holder);
        break;
    case 2:
        makeFilters<filters::ButterworthHighPassDesign>(band.processing, band.holder);
        break;
    case 3:
        makeFilters<filters::ButterworthLowShelfDesign>(band.processing, band.holder);
        break;
    default:
        makeFilters<filters::ButterworthHighShelfDesign>(band.processing, band.holder);
        break;
    }
    if (processingMissing) band.processing.reset();
    if (holderMissing) band.holder.reset();
    if (band.processing == nullptr || band.holder == nullptr) return;

    // Order 2 at the stream's rate; the shelves take the gain; Q goes nowhere.
    filters::ParamVector p = band.holder->currentParams();
    p[static_cast<std::size_t>(band.holder->indexOfTag(filters::ParamTag::SampleRate))] = sampleRate_;
    p[static_cast<std::size_t>(band.holder->indexOfTag(filters::ParamTag::Order))] = 2.0;
    p[static_cast<std::size_t>(band.holder->indexOfTag(filters::ParamTag::Frequency))] = frequencyHz;
    const int gain = band.holder->indexOfTag(filters::ParamTag::Gain);
    if (gain >= 0) p[static_cast<std::size_t>(gain)] = gainDb;
    band.holder->assignParams(p);
    band.processing->adoptParamsFrom(band.holder.get());
}

void BandByBandEffect::rebuild(int missing)
{
    const EqSettings& s = params_.settings;
    buildButterworth(band1_, s.band1Type, s.band1FrequencyHz, s.band1GainDb, missing == Band1Processing,
                     missing == Band1Holder);
    buildButterworth(band4_, s.band4Type, s.band4FrequencyHz, s.band4GainDb, missing == Band4Processing,
                     missing == Band4Holder);
    for (int i = 0; i < 2; ++i) {
        peaking_[i].reset();
        if (missing == Band2Section + i) continue;
        peaking_[i] = std::make_unique<PeakingSection>();
        peaking_[i]->zeroAll();
    }
}

void BandByBandEffect::reset()
{
    for (Butterworth* band : {&band1_, &band4_}) {
        if (band->processing != nullptr) band->processing->clearState();
        if (band->holder != nullptr) band->holder->clearState();
    }
    for (auto& section : peaking_) {
        if (section != nullptr) section->zeroAll();
    }
}

void BandByBandEffect::runButterworth(Butterworth& band, AkUInt8 enabled, float* samples, int frames)
{
    if (enabled == 0 || band.processing == nullptr || band.holder == nullptr) return;
    float* const channels[1] = {samples};
    band.processing->filterBlock(frames, channels);
}

void BandByBandEffect::runPeaking(PeakingSection* section, AkUInt8 enabled, float gainDb, float frequencyHz, float q,
                                  float* samples, int frames)
{
    if (enabled == 0 || section == nullptr) return;
    section->updateCoefficients(gainDb, frequencyHz, q, static_cast<float>(sampleRate_));
    if (section->hasStableCoefficients()) section->processInPlace(samples, frames, false);
}

void BandByBandEffect::process(float* left, float* right, int frames)
{
    std::vector<float> mid(static_cast<std::size_t>(frames));
    std::vector<float> side(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        mid[i] = (left[i] + right[i]) * kScale;
        side[i] = (left[i] - right[i]) * kScale;
    }
    const EqSettings& s = params_.settings;
    const auto target = [&](AkInt32 channel) { return channel == 1 ? side.data() : mid.data(); };
    runButterworth(band1_, s.band1Enabled, target(s.band1Channel), frames);
    runPeaking(peaking_[0].get(), s.band2Enabled, s.band2GainDb, s.band2FrequencyHz, s.band2Q, target(s.band2Channel),
               frames);
    runPeaking(peaking_[1].get(), s.band3Enabled, s.band3GainDb, s.band3FrequencyHz, s.band3Q, target(s.band3Channel),
               frames);
    runButterworth(band4_, s.band4Enabled, target(s.band4Channel), frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = (mid[i] + side[i]) * kScale;
        right[i] = (mid[i] - side[i]) * kScale;
    }
}

}  // namespace quorbel::test
