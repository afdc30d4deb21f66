#include "toolkit/BandResponse.h"

#include <cmath>
#include <complex>

#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/PeakingSection.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"
#include "toolkit/ResponseMeasurement.h"

namespace quorbel::tool {

namespace {

// One second-order stage as the band chain runs it:
// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Stage {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    std::complex<double> at(double normalisedFrequency) const
    {
        const double w = 2.0 * M_PI * normalisedFrequency;
        const std::complex<double> z1 = std::polar(1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    }
};

// A band's design: its stage, or none when the effect passes the signal by.
struct Design {
    bool runs = false;
    Stage stage;
    std::string reason;
};

std::string peakingReason(const BandSettings& s, double sampleRate)
{
    if (!std::isfinite(s.q)) return "Q is not a finite number";
    if (!std::isfinite(s.frequencyHz)) return "the frequency is not a finite number";
    if (!std::isfinite(s.gainDb)) return "the gain is not a finite number";
    if (!(s.q > 0.0f)) return "Q is not above 0";
    if (!(s.frequencyHz > 0.0f)) return "the frequency is not above 0 Hz";
    if (s.frequencyHz >= sampleRate / 2.0) return "the frequency is not below the Nyquist frequency";
    return "its coefficients would be unstable";
}

// As the effect designs a peaking band: the section's own coefficients at
// the float sample rate, run only when they are stable.
Design peakingDesign(const BandSettings& s, double sampleRate)
{
    PeakingSection section{};
    section.zeroAll();
    section.updateCoefficients(s.gainDb, s.frequencyHz, s.q, static_cast<float>(sampleRate));
    Design design;
    if (!section.hasStableCoefficients()) {
        design.reason = peakingReason(s, sampleRate);
        return design;
    }
    design.runs = true;
    design.stage = {section.b0, section.b1, section.b2, section.a1, section.a2};
    return design;
}

// As the effect applies a Butterworth band's settings: order 2, the rate, the
// cutoff and gain (and Q, which no design takes) to a holder, unclamped; the
// processing filter adopts them clamped and designs its chain, whose first
// stage is what the band chain runs.
template <class Shape>
Design butterworthDesign(const BandSettings& s, double sampleRate)
{
    filters::RampedFilter<Shape> holder;
    filters::PlainFilter<Shape> processing;
    const filters::DesignedFilter& filter = processing;
    const struct {
        int place;
        double value;
    } values[] = {
        {filter.indexOfTag(filters::ParamTag::Order), 2.0},
        {filter.indexOfTag(filters::ParamTag::SampleRate), sampleRate},
        {filter.indexOfTag(filters::ParamTag::Frequency), static_cast<double>(s.frequencyHz)},
        {filter.indexOfTag(filters::ParamTag::Gain), static_cast<double>(s.gainDb)},
        {filter.indexOfTag(filters::ParamTag::Q), static_cast<double>(s.q)},
    };
    filters::ParamVector params = holder.currentParams();
    for (const auto& v : values) {
        if (v.place != -1) params[static_cast<std::size_t>(v.place)] = v.value;
    }
    holder.assignParams(params);
    processing.adoptParamsFrom(&holder);
    const filters::StageChain& chain = processing.core().chain;
    Design design;
    if (chain.numStages <= 0) {
        design.reason = "the filter library designed no stage for these settings";
        return design;
    }
    const filters::SosStage& stage = chain.stages[0];
    design.runs = true;
    design.stage = {stage.b0, stage.b1, stage.b2, stage.a1, stage.a2};
    return design;
}

Design butterworthBand(const BandSettings& s, double sampleRate)
{
    switch (butterworthShapeOf(s.type)) {
    case filters::FilterShape::LowPass:
        return butterworthDesign<filters::ButterworthLowPassDesign>(s, sampleRate);
    case filters::FilterShape::HighPass:
        return butterworthDesign<filters::ButterworthHighPassDesign>(s, sampleRate);
    case filters::FilterShape::LowShelf:
        return butterworthDesign<filters::ButterworthLowShelfDesign>(s, sampleRate);
    case filters::FilterShape::HighShelf:
        break;
    }
    return butterworthDesign<filters::ButterworthHighShelfDesign>(s, sampleRate);
}

// The settings as the parameter object holds them after SetParamsBlock.
EqSettings settingsOf(const ParamBlock& block)
{
    QuorbelFXParams params;
    if (params.Init(nullptr, block.data(), static_cast<AkUInt32>(block.size())) != AK_Success) {
        params.Init(nullptr, nullptr, 0);
    }
    return params.settings;
}

double decibels(double magnitude) { return 20.0 * std::log10(magnitude); }

}  // namespace

BandResponses bandResponses(const ParamBlock& block, double sampleRate, std::size_t points)
{
    const EqSettings settings = settingsOf(block);
    BandResponses out;
    out.frequencyHz = logSpacedFrequencies(10.0, sampleRate / 2.0, points);
    std::array<Design, 4> designs;
    for (int band = 1; band <= 4; ++band) {
        const BandSettings s = bandSettings(settings, band);
        BandState& state = out.bands[static_cast<std::size_t>(band - 1)];
        state.enabled = s.on();
        state.side = s.onSide();
        Design& design = designs[static_cast<std::size_t>(band - 1)];
        if (!s.on()) continue;
        design = band == 2 || band == 3 ? peakingDesign(s, sampleRate) : butterworthBand(s, sampleRate);
        state.runs = design.runs;
        state.reason = design.reason;
    }
    for (auto& curve : out.bandDb) curve.assign(points, 0.0);
    out.midDb.assign(points, 0.0);
    out.sideDb.assign(points, 0.0);
    for (std::size_t i = 0; i < points; ++i) {
        const double f = out.frequencyHz[i] / sampleRate;
        std::complex<double> mid = 1.0;
        std::complex<double> side = 1.0;
        for (std::size_t b = 0; b < designs.size(); ++b) {
            if (!out.bands[b].runs) continue;
            const std::complex<double> h = designs[b].stage.at(f);
            out.bandDb[b][i] = decibels(std::abs(h));
            (out.bands[b].side ? side : mid) *= h;
        }
        out.midDb[i] = decibels(std::abs(mid));
        out.sideDb[i] = decibels(std::abs(side));
    }
    return out;
}

}  // namespace quorbel::tool
