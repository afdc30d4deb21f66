/*
 * Runs a four-band mid/side equaliser in a slow, plain form whose output can be held against the
 * real effect. Construction builds objects for all bands from the settings at that moment, and a
 * later change in the shared parameter object has no effect until applyChanges compares it with
 * the applied copy and rebuilds, redesigns or leaves each band. Processing then reads only the
 * applied copy, so applyChanges must come before the block that should hear the change. Bands 1
 * and 4 are designed when changed, while the two peaking bands only mark their coefficients stale
 * and compute them on the next run.
 */
#include "tests/plugin/BandByBandEffect.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"

namespace quorbel::test {

namespace {

// Close to one over the square root of two, used on the way into mid and side and again on the way
// out, so the two passes cancel. Left 1 and right 0 give 0.7071 in both signals, and then 1 and 0
// again, up to rounding.
constexpr float kScale = 0.70710677f;

// One band's settings, by band number 1 to 4.
struct Band {
    bool on;
    bool side;
    float gainDb;
    float frequencyHz;
    AkInt32 type;
    float q;
};

// Any nonzero enabled value counts as on, and only channel 1 means side; every other value means
// mid. Bands 2 and 3 have no type, so 0 fills the place. Any number other than 1 to 3 reads band
// 4.
Band bandOf(const EqSettings& s, int number)
{
    switch (number) {
    case 1:
        return {s.band1Enabled != 0, s.band1Channel == 1, s.band1GainDb, s.band1FrequencyHz, s.band1Type, s.band1Q};
    case 2:
        return {s.band2Enabled != 0, s.band2Channel == 1, s.band2GainDb, s.band2FrequencyHz, 0, s.band2Q};
    case 3:
        return {s.band3Enabled != 0, s.band3Channel == 1, s.band3GainDb, s.band3FrequencyHz, 0, s.band3Q};
    default:
        return {s.band4Enabled != 0, s.band4Channel == 1, s.band4GainDb, s.band4FrequencyHz, s.band4Type, s.band4Q};
    }
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Type codes: 0 low pass, 2 high pass, 3 low shelf, anything else high shelf.
filters::FilterShape shapeOf(AkInt32 type)
{
    if (type == 0) return filters::FilterShape::LowPass;
    if (type == 2) return filters::FilterShape::HighPass;
    if (type == 3) return filters::FilterShape::LowShelf;
    return filters::FilterShape::HighShelf;
}

// Builds the filter that processes and the one that holds the settings for one design. The channel
// pointer is taken while the concrete type is still at hand; moving the unique_ptr does not move
// the filter, so the pointer stays valid for as long as the processing filter lives.
template <class Design>
filters::ChannelState* makeFilters(std::unique_ptr<filters::DesignedFilter>& processing,
                                   std::unique_ptr<filters::DesignedFilter>& holder)
{
    auto plain = std::make_unique<filters::PlainFilter<Design>>();
    filters::ChannelState* channel = &plain->channelState(0);
    processing = std::move(plain);
    holder = std::make_unique<filters::RampedFilter<Design>>();
    return channel;
}

}  // namespace

// Keeps a reference to the parameter object, which must outlive this one, and a copy of its
// settings as the applied state. All bands get their objects even when off, so a later change
// finds none missing and makes no request.
BandByBandEffect::BandByBandEffect(const QuorbelFXParams& params, double sampleRate)
    : params_(params), sampleRate_(sampleRate), applied_(params.settings)
{
    for (const int number : {1, 4}) {
        Butterworth& band = number == 1 ? band1_ : band4_;
        const Band settings = bandOf(applied_, number);
        buildButterworth(band, settings.type, true);
        designButterworth(band, settings.frequencyHz, settings.gainDb);
    }
    for (Peaking& band : peaking_) band.section = std::make_unique<PeakingSection>();
}

void BandByBandEffect::buildButterworth(Butterworth& band, AkInt32 type, bool granted)
{
    switch (shapeOf(type)) {
    case filters::FilterShape::LowPass:
        band.channel = makeFilters<filters::ButterworthLowPassDesign>(band.processing, band.holder);
        break;
    case filters::FilterShape::HighPass:
        band.channel = makeFilters<filters::ButterworthHighPassDesign>(band.processing, band.holder);
        break;
    case filters::FilterShape::LowShelf:
        band.channel = makeFilters<filters::ButterworthLowShelfDesign>(band.processing, band.holder);
        break;
    case filters::FilterShape::HighShelf:
        band.channel = makeFilters<filters::ButterworthHighShelfDesign>(band.processing, band.holder);
        break;
    }
    // A refusal also drops any objects the band had and clears the channel pointer, which would
    // otherwise dangle. The band then counts as incomplete and passes its input until a later
    // change builds it.
    if (!granted) {
        band.processing.reset();
        band.holder.reset();
        band.channel = nullptr;
    }
}

void BandByBandEffect::designButterworth(Butterworth& band, float frequencyHz, float gainDb)
{
    if (!band.complete()) return;
    // Order 2 at the stream's rate; the shelves take the gain; Q goes nowhere.
    filters::ParamVector p = band.holder->currentParams();
    p[static_cast<std::size_t>(band.holder->indexOfTag(filters::ParamTag::SampleRate))] = sampleRate_;
    p[static_cast<std::size_t>(band.holder->indexOfTag(filters::ParamTag::Order))] = 2.0;
    p[static_cast<std::size_t>(band.holder->indexOfTag(filters::ParamTag::Frequency))] = frequencyHz;
    // A design without a gain parameter gives a negative index, which must not be used as a
    // subscript.
    const int gain = band.holder->indexOfTag(filters::ParamTag::Gain);
    if (gain >= 0) p[static_cast<std::size_t>(gain)] = gainDb;
    // The holder must have the new values first, because the processing filter takes its
    // parameters from it.
    band.holder->assignParams(p);
    band.processing->adoptParamsFrom(band.holder.get());
}

void BandByBandEffect::updateButterworth(Butterworth& band, int number, int& request, int refused)
{
    const Band before = bandOf(applied_, number);
    const Band after = bandOf(params_.settings, number);
    // A band that is off keeps its objects and makes no request. When it comes back on, the old
    // state read as off sends it down the path that starts afresh.
    if (!after.on) return;
    if (!band.complete()) {
        // The count goes up whether or not the request is granted, so later bands keep their
        // numbers. With all four bands on and missing their objects, refused = 1 hits band 2, and
        // -1 hits none because counting starts at 0.
        buildButterworth(band, after.type, request++ != refused);
        designButterworth(band, after.frequencyHz, after.gainDb);
    } else if (band.processing->shape() != shapeOf(after.type) || !before.on || before.side != after.side) {
        // Afresh: new objects, with the bias and memory a new filter has;
        // the effect asks for nothing.
        buildButterworth(band, after.type, true);
        designButterworth(band, after.frequencyHz, after.gainDb);
    } else if (!sameFloat(before.frequencyHz, after.frequencyHz) || !sameFloat(before.gainDb, after.gainDb)) {
        // Only the design changes here, so the filter keeps its memory and the sound runs on. A
        // new type code for the same shape, such as 1 to 7, gets here too if frequency or gain
        // changed, and otherwise does nothing.
        designButterworth(band, after.frequencyHz, after.gainDb);
    }
}

void BandByBandEffect::updatePeaking(Peaking& band, int number, int& request, int refused)
{
    const Band before = bandOf(applied_, number);
    const Band after = bandOf(params_.settings, number);
    if (!after.on) return;
    if (band.section == nullptr) {
        if (request++ != refused) band.section = std::make_unique<PeakingSection>();
        // A refused section stays null, so the next change asks for it again if the band is on.
        band.history = {};
        band.designed = false;
    } else if (!before.on || before.side != after.side) {
        *band.section = PeakingSection{};
        band.history = {};
        band.designed = false;
    } else if (!sameFloat(before.gainDb, after.gainDb) || !sameFloat(before.frequencyHz, after.frequencyHz) ||
               !sameFloat(before.q, after.q)) {
        band.designed = false;
    }
}

int BandByBandEffect::applyChanges(int refused)
{
    int request = 0;
    updateButterworth(band1_, 1, request, refused);
    updatePeaking(peaking_[0], 2, request, refused);
    updatePeaking(peaking_[1], 3, request, refused);
    updateButterworth(band4_, 4, request, refused);
    // Must come last: each update above reads the old settings from the applied copy to see what
    // changed.
    applied_ = params_.settings;
    return request;
}

// Clears memory without building or dropping any object. Bands 1 and 4 keep their design, while
// the peaking sections lose their coefficients and are marked for design on the next run.
void BandByBandEffect::reset()
{
    for (Butterworth* band : {&band1_, &band4_}) {
        if (band->processing != nullptr) band->processing->clearState();
        if (band->holder != nullptr) band->holder->clearState();
    }
    for (Peaking& band : peaking_) {
        if (band.section != nullptr) *band.section = PeakingSection{};
        band.history = {};
        band.designed = false;
    }
}

void BandByBandEffect::runButterworth(Butterworth& band, AkUInt8 enabled, float* samples, int frames)
{
    if (enabled == 0 || !band.complete()) return;
    float* const channels[1] = {samples};
    band.processing->filterBlock(frames, channels);
    // An order 2 design has a single stage, so section 0 is the whole memory. A NaN or infinity
    // there would feed back into every later block; clearing it lets the next block start from
    // silence, though this block's output stays as it came out.
    filters::SectionState& memory = band.channel->sections[0];
    if (!std::isfinite(memory.w1) || !std::isfinite(memory.w2)) memory = filters::SectionState{};
}

void BandByBandEffect::runPeaking(Peaking& band, AkUInt8 enabled, float gainDb, float frequencyHz, float q,
                                  float* samples, int frames)
{
    if (enabled == 0 || band.section == nullptr) return;
    // Coefficients are worked out once after a change, and the stability verdict is kept with
    // them. An unstable band leaves its samples as they are until a change or a reset calls for a
    // new design.
    if (!band.designed) {
        band.section->updateCoefficients(gainDb, frequencyHz, q, static_cast<float>(sampleRate_));
        band.runs = band.section->hasStableCoefficients();
        band.designed = true;
    }
    if (!band.runs) return;
    const PeakingSection& c = *band.section;
    reference::runBell(c.b0, c.b1, c.b2, c.a1, c.a2, band.history, samples, frames);
    reference::BellHistory& h = band.history;
    if (!std::isfinite(h.x1) || !std::isfinite(h.x2) || !std::isfinite(h.y1) || !std::isfinite(h.y2)) h = {};
}

void BandByBandEffect::process(float* left, float* right, int frames)
{
    std::vector<float> mid(static_cast<std::size_t>(frames));
    std::vector<float> side(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        mid[i] = (left[i] + right[i]) * kScale;
        side[i] = (left[i] - right[i]) * kScale;
    }
    const EqSettings& s = applied_;
    // Bands on the same signal run one after another in place, so each one filters the output of
    // those before it.
    const auto target = [&](AkInt32 channel) { return channel == 1 ? side.data() : mid.data(); };
    runButterworth(band1_, s.band1Enabled, target(s.band1Channel), frames);
    runPeaking(peaking_[0], s.band2Enabled, s.band2GainDb, s.band2FrequencyHz, s.band2Q, target(s.band2Channel),
               frames);
    runPeaking(peaking_[1], s.band3Enabled, s.band3GainDb, s.band3FrequencyHz, s.band3Q, target(s.band3Channel),
               frames);
    runButterworth(band4_, s.band4Enabled, target(s.band4Channel), frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = (mid[i] + side[i]) * kScale;
        right[i] = (mid[i] - side[i]) * kScale;
    }
}

}  // namespace quorbel::test
