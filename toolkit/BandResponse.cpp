/*
 * Turns a parameter block into dB curves, one for each band plus the mid and side sums. The block
 * is loaded into settings, each band that is on is designed into one second-order section or given
 * a reason for passing through, and the sections are then evaluated frequency by frequency. The
 * design pass must finish first, because the frequency loop reads its stages and run flags.
 */
#include "toolkit/BandResponse.h"

#include <cmath>
#include <complex>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandKinds.h"
#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "toolkit/ResponseMeasurement.h"

namespace quorbel::tool {

namespace {

// One second-order stage as the band chain runs it:
// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Stage {
    // The defaults form an identity stage, with a response of 1 (0 dB) at every frequency.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    std::complex<double> at(double normalisedFrequency) const
    {
        // The argument is frequency over sample rate: 12000 Hz at 48000 Hz is 0.25, so w is pi/2
        // and z1 is -j.
        const double w = 2.0 * M_PI * normalisedFrequency;
        const std::complex<double> z1 = std::polar(1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    }
};

std::string peakingReason(const BandSettings& s, double sampleRate)
{
    // Finiteness comes first so that a NaN is named as such; a NaN Q would otherwise be reported
    // as not above 0.
    if (!std::isfinite(s.q)) return "Q is not a finite number";
    if (!std::isfinite(s.frequencyHz)) return "the frequency is not a finite number";
    if (!std::isfinite(s.gainDb)) return "the gain is not a finite number";
    if (!(s.q > 0.0f)) return "Q is not above 0";
    if (!(s.frequencyHz > 0.0f)) return "the frequency is not above 0 Hz";
    if (s.frequencyHz >= sampleRate / 2.0) return "the frequency is not below the Nyquist frequency";
    return "its coefficients would be unstable";
}

// The band's design as the effect makes it, its section widened to double;
// why it passes its input when it does.
Stage stageOf(const SectionCoefficients<double>& c) { return {c.b0, c.b1, c.b2, c.a1, c.a2}; }
// Widening float to double is exact, so the curve keeps the rounding of the float coefficients.
Stage stageOf(const SectionCoefficients<float>& c) { return {c.b0, c.b1, c.b2, c.a1, c.a2}; }

struct Design {
    bool runs = false;
    Stage stage;
    std::string reason;
};

Design bandDesign(int band, const BandSettings& s, double sampleRate)
{
    Design design;
    if (kindOf(band) == BandKind::Peaking) {
        const BandDesign<float> bell = designPeakingBand(s, sampleRate);
        design.runs = bell.runs();
        if (design.runs) design.stage = stageOf(bell.section);
        else design.reason = peakingReason(s, sampleRate);
        return design;
    }
    const BandDesign<double> butterworth = designButterworthBand(s, sampleRate);
    design.runs = butterworth.runs();
    if (design.runs) design.stage = stageOf(butterworth.section);
    else design.reason = "the filter library designed no stage for these settings";
    return design;
}

// The settings as the parameter object holds them after SetParamsBlock.
EqSettings settingsOf(const ParamBlock& block)
{
    QuorbelFXParams params;
    if (params.Init(nullptr, block.data(), static_cast<AkUInt32>(block.size())) != AK_Success) {
        // A block that Init rejects is replaced by initialising with no block, so the caller still
        // gets curves.
        params.Init(nullptr, nullptr, 0);
    }
    return params.settings;
}

// 0.5 gives about -6.02 dB; a magnitude of exactly 0 gives minus infinity, which enters the curve
// unclamped.
double decibels(double magnitude) { return 20.0 * std::log10(magnitude); }

}  // namespace

BandResponses bandResponses(const ParamBlock& block, double sampleRate, std::size_t points)
{
    const EqSettings settings = settingsOf(block);
    BandResponses out;
    out.frequencyHz = logSpacedFrequencies(10.0, sampleRate / 2.0, points);
    std::array<Design, kBandCount> designs;
    for (int band = 0; band < kBandCount; ++band) {
        const BandSettings s = bandSettings(settings, band);
        BandState& state = out.bands[static_cast<std::size_t>(band)];
        state.enabled = s.on();
        state.side = s.onSide();
        // A band that is off keeps runs false and its reason empty, though its side flag is
        // already set.
        if (!s.on()) continue;
        Design& design = designs[static_cast<std::size_t>(band)];
        design = bandDesign(band, s, sampleRate);
        state.runs = design.runs;
        state.reason = design.reason;
    }
    // Filled with 0 dB at full length, so a band skipped in the loop below still has a flat curve.
    for (auto& curve : out.bandDb) curve.assign(points, 0.0);
    out.midDb.assign(points, 0.0);
    out.sideDb.assign(points, 0.0);
    for (std::size_t i = 0; i < points; ++i) {
        const double f = out.frequencyHz[i] / sampleRate;
        // Both products start at 1, so a path with no running band reads 0 dB. Responses multiply,
        // so +6 dB and -6 dB on one path cancel to 0 dB.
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
