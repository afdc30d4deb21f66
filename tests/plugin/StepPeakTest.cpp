// No move louder than its ends: a band stepped between two settings, however
// far apart, puts out no more than twice (+6 dB) the larger peak it reaches
// with either setting held, on white noise at -3 dBFS. The straight line
// between two distant designs' coefficients once made bursts of 40 to 60 dB.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

constexpr AkPluginParamID kEnables[] = {0, 6, 11, 16};
constexpr float kLowPass = 0.0f, kHighShelf = 1.0f, kHighPass = 2.0f, kLowShelf = 3.0f;

struct Setting {
    float frequencyHz, gainDb, q;
};

struct Step {
    const char* name;
    BandIds band;
    float type;  // bands 1 and 4
    Setting from, to;
};

constexpr std::size_t kSettle = 48000;  // held for a second before the step
constexpr std::size_t kAfter = 24000;   // and half a second after it

// Uniform noise at -3 dBFS on left and right, independent.
std::vector<float> whiteNoise(std::size_t frames, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> sample(-0.70710677f, 0.70710677f);
    std::vector<float> x(frames);
    for (float& v : x) v = sample(generator);
    return x;
}

void send(QuorbelSession& host, const Step& step, const Setting& s)
{
    if (step.band.type != 0xFFFF) host.set(step.band.type, step.type);
    host.set(step.band.frequency, s.frequencyHz);
    host.set(step.band.gain, s.gainDb);
    host.set(step.band.q, s.q);
}

struct Peaks {
    float before = 0.0f;  // the last half second before the step
    float after = 0.0f;   // from the step on
};

// The band alone on mid, `first` held until kSettle, then `second` from the
// next block on.
Peaks render(const Step& step, const Setting& first, const Setting& second, AkUInt16 blockFrames, AkUInt32 rate)
{
    const std::size_t frames = kSettle + kAfter;
    const std::vector<float> left = whiteNoise(frames, 3), right = whiteNoise(frames, 4);
    QuorbelSession host;
    if (!host.start(rate)) return {};
    for (const AkPluginParamID enable : kEnables) host.set(enable, enable == step.band.enabled ? 1.0f : 0.0f);
    host.set(step.band.channel, 0.0f);
    send(host, step, first);
    Peaks peaks;
    std::size_t stepAt = frames;  // the first block from kSettle on
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        if (stepAt == frames && start >= kSettle) {
            send(host, step, second);
            stepAt = start;
        }
        const auto count = static_cast<AkUInt16>(std::min<std::size_t>(blockFrames, frames - start));
        HostBlock block(2, count, count);
        for (std::size_t i = 0; i < count; ++i) {
            block.channel(0)[i] = left[start + i];
            block.channel(1)[i] = right[start + i];
        }
        host.execute(block);
        for (std::size_t i = 0; i < count; ++i) {
            const float peak = std::max(std::fabs(block.channel(0)[i]), std::fabs(block.channel(1)[i]));
            if (start + i >= stepAt) {
                peaks.after = std::max(peaks.after, peak);
            } else if (start + i >= kSettle / 2) {
                peaks.before = std::max(peaks.before, peak);
            }
        }
    }
    return peaks;
}

// How far over the larger held peak the step goes, in dB.
double overshootDb(const Step& step, AkUInt16 blockFrames, AkUInt32 rate = 48000)
{
    const Peaks moved = render(step, step.from, step.to, blockFrames, rate);
    const Peaks held = render(step, step.to, step.to, blockFrames, rate);
    const float ends = std::max(moved.before, held.before);
    const double db = 20.0 * std::log10(moved.after / ends);
    if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
        std::printf("%-56s blocks of %4u: held %8.3f / %8.3f, after the step %8.3f, %+5.1f dB\n", step.name,
                    unsigned(blockFrames), double(moved.before), double(held.before), double(moved.after), db);
    }
    return db;
}

const Step kWideSteps[] = {
    {"low pass 20 kHz to 10 Hz", kBand4, kLowPass, {20000, 0, 1}, {10, 0, 1}},
    {"low pass 10 Hz to 20 kHz", kBand4, kLowPass, {10, 0, 1}, {20000, 0, 1}},
    {"low pass 20 kHz to 100 Hz", kBand4, kLowPass, {20000, 0, 1}, {100, 0, 1}},
    {"low pass 8 kHz to 40 Hz", kBand1, kLowPass, {8000, 0, 1}, {40, 0, 1}},
    {"high pass 20 kHz to 10 Hz", kBand4, kHighPass, {20000, 0, 1}, {10, 0, 1}},
    {"high pass 20 kHz to 15 Hz", kBand1, kHighPass, {20000, 0, 1}, {15, 0, 1}},
    {"high pass 10 Hz to 20 kHz", kBand4, kHighPass, {10, 0, 1}, {20000, 0, 1}},
    {"low shelf +24 dB 20 kHz to 10 Hz", kBand4, kLowShelf, {20000, 24, 1}, {10, 24, 1}},
    {"low shelf +24 dB 10 Hz to 20 kHz", kBand4, kLowShelf, {10, 24, 1}, {20000, 24, 1}},
    {"low shelf -24 dB 20 kHz to 10 Hz", kBand1, kLowShelf, {20000, -24, 1}, {10, -24, 1}},
    {"high shelf +24 dB 20 kHz to 10 Hz", kBand4, kHighShelf, {20000, 24, 1}, {10, 24, 1}},
    {"high shelf +24 dB 10 Hz to 20 kHz", kBand4, kHighShelf, {10, 24, 1}, {20000, 24, 1}},
    {"low shelf at 100 Hz -24 to +24 dB", kBand1, kLowShelf, {100, -24, 1}, {100, 24, 1}},
    {"high shelf at 5 kHz +24 to -24 dB", kBand4, kHighShelf, {5000, 24, 1}, {5000, -24, 1}},
    {"bell +24 dB, Q 0.1, 20 kHz to 20 Hz", kBand2, 0, {20000, 24, 0.1f}, {20, 24, 0.1f}},
    {"bell +24 dB, Q 0.1, 20 Hz to 20 kHz", kBand2, 0, {20, 24, 0.1f}, {20000, 24, 0.1f}},
    {"bell +24 dB, Q 10, 10 Hz to 20 kHz", kBand3, 0, {10, 24, 10}, {20000, 24, 10}},
    {"bell +24 dB, Q 10, 20 kHz to 10 Hz", kBand3, 0, {20000, 24, 10}, {10, 24, 10}},
    {"bell at 1 kHz, Q 10, -24 to +24 dB", kBand2, 0, {1000, -24, 10}, {1000, 24, 10}},
    {"bell +24 dB at 100 Hz, Q 0.1 to 10", kBand3, 0, {100, 24, 0.1f}, {100, 24, 10}},
    {"bell -24 dB at 10 kHz, Q 10 to 0.1", kBand2, 0, {10000, -24, 10}, {10000, -24, 0.1f}},
};

TEST(StepPeak, AWideStepOfEveryShapeStaysWithin6dBOfItsEnds)
{
    for (const Step& step : kWideSteps) {
        for (const AkUInt16 blockFrames : {64, 1024}) {
            EXPECT_LT(overshootDb(step, blockFrames), 6.0) << step.name << ", blocks of " << blockFrames;
        }
    }
}

TEST(StepPeak, AWideStepAtOtherRatesStaysWithin6dBOfItsEnds)
{
    for (const AkUInt32 rate : {44100u, 96000u, 192000u}) {
        for (const Step& step : {kWideSteps[0], kWideSteps[4], kWideSteps[7], kWideSteps[10], kWideSteps[14]}) {
            EXPECT_LT(overshootDb(step, 256, rate), 6.0) << step.name << " at " << rate << " Hz";
        }
    }
}

// Steps between random settings over the whole ranges: frequency 10 Hz to
// 22 kHz and Q 0.1 to 10 evenly in log, gain -24 to +24 dB, every shape.
TEST(StepPeak, RandomStepsOverTheWholeRangesStayWithin6dBOfTheirEnds)
{
    std::mt19937 generator(2025);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto setting = [&] {
        return Setting{static_cast<float>(10.0 * std::pow(2204.0, unit(generator))),
                       static_cast<float>(-24.0 + 48.0 * unit(generator)),
                       static_cast<float>(0.1 * std::pow(100.0, unit(generator)))};
    };
    const BandIds bands[] = {kBand1, kBand2, kBand3, kBand4};
    const float types[] = {kLowPass, kHighShelf, kHighPass, kLowShelf};
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        const BandIds band = bands[i % 4];
        const float type = types[(i / 4) % 4];
        const Setting a = setting(), b = setting();
        names.push_back("random step " + std::to_string(i) + ": " + std::to_string(a.frequencyHz) + " Hz " +
                        std::to_string(a.gainDb) + " dB Q " + std::to_string(a.q) + " to " +
                        std::to_string(b.frequencyHz) + " Hz " + std::to_string(b.gainDb) + " dB Q " +
                        std::to_string(b.q) + (band.type != 0xFFFF ? ", type " + std::to_string(int(type)) : ""));
        const Step step{names.back().c_str(), band, type, a, b};
        for (const AkUInt16 blockFrames : {64, 1024}) {
            EXPECT_LT(overshootDb(step, blockFrames), 6.0) << step.name << ", blocks of " << blockFrames;
        }
    }
}

}  // namespace
}  // namespace quorbel::test
