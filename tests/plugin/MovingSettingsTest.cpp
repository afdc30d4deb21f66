// Settings that move while audio runs, through the loaded library: sweeps of
// every band kind against sections designed here from their closed forms and
// run with their memory carried across each change; the changes that start a
// band afresh; bad samples; and the host calls around them.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/plugin/EffectTestSupport.h"

namespace quorbel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kScale = 0.70710677f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- Sections from their closed forms, in double -----------------------------

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The bilinear transform s = (1 - z^-1) / (K (1 + z^-1)), K = tan(pi fc / fs),
// of (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0), times K^2 (1 + z^-1)^2.
Biquad bilinear(double n2, double n1, double n0, double d2, double d1, double d0, double k)
{
    const double kk = k * k;
    const double a0 = d2 + d1 * k + d0 * kk;
    return {(n2 + n1 * k + n0 * kk) / a0, 2.0 * (n0 * kk - n2) / a0, (n2 - n1 * k + n0 * kk) / a0,
            2.0 * (d0 * kk - d2) / a0, (d2 - d1 * k + d0 * kk) / a0};
}

double prewarp(double sampleRate, double cutoffHz) { return std::tan(kPi * cutoffHz / sampleRate); }

// Second-order Butterworth: 1 / (s^2 + sqrt2 s + 1), and s^2 / (...) for the
// high pass.
Biquad lowPass(double fs, double fc) { return bilinear(0, 0, 1, 1, std::sqrt(2.0), 1, prewarp(fs, fc)); }
Biquad highPass(double fs, double fc) { return bilinear(1, 0, 0, 1, std::sqrt(2.0), 1, prewarp(fs, fc)); }

// The shelf prototype: poles at radius 1/g and zeros at radius g, both at
// 45 degrees off the negative real axis, g = 10^(G / 80): the gain g^4 =
// 10^(G / 20) at DC and 1 at infinity. The high shelf is the same with s
// replaced by 1 / s.
Biquad lowShelf(double fs, double fc, double gainDb)
{
    const double g = std::pow(10.0, gainDb / 80.0);
    return bilinear(1, std::sqrt(2.0) * g, g * g, 1, std::sqrt(2.0) / g, 1 / (g * g), prewarp(fs, fc));
}
Biquad highShelf(double fs, double fc, double gainDb)
{
    const double g = std::pow(10.0, gainDb / 80.0);
    return bilinear(g * g, std::sqrt(2.0) * g, 1, 1 / (g * g), std::sqrt(2.0) / g, 1, prewarp(fs, fc));
}

// The peaking EQ: A = 10^(G / 40), w0 = 2 pi f / fs, alpha = sin w0 / (2 Q).
Biquad peaking(double fs, double f, double gainDb, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * f / fs;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha * a) / a0, -2.0 * std::cos(w0) / a0,
            (1.0 - alpha / a) / a0};
}

// Direct Form II, the Butterworth bands' structure: the memory is the
// recursion's own intermediate values.
struct DirectForm2 {
    double w1 = 0.0, w2 = 0.0;
    double step(const Biquad& c, double x)
    {
        const double w = x - c.a1 * w1 - c.a2 * w2;
        const double y = c.b0 * w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// Direct Form I, the peaking bands' structure: the memory is the last inputs
// and outputs.
struct DirectForm1 {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double step(const Biquad& c, double x)
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

TEST(MovingSettings, ClosedFormSectionsGiveTheWorkedStages)
{
    // Sample rate 48000 Hz, cutoff 1000 Hz.
    const struct {
        const char* name;
        Biquad section;
        Biquad worked;
    } cases[] = {
        {"low pass", lowPass(48000, 1000),
         {0.00391612666055, 0.00783225332109, 0.00391612666055, -1.8153410827, 0.831005589347}},
        {"high pass", highPass(48000, 1000),
         {0.911586668013, -1.82317333603, 0.911586668013, -1.8153410827, 0.831005589347}},
        {"low shelf -6 dB", lowShelf(48000, 1000, -6),
         {0.968464394382, -1.78629080282, 0.828724833782, -1.7808674068, 0.802612624183}},
        {"high shelf +6 dB", highShelf(48000, 1000, 6),
         {1.9323405095, -3.56411872244, 1.65352343032, -1.7808674068, 0.802612624183}},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.section.b0, c.worked.b0, 1e-10) << c.name;
        EXPECT_NEAR(c.section.b1, c.worked.b1, 1e-10) << c.name;
        EXPECT_NEAR(c.section.b2, c.worked.b2, 1e-10) << c.name;
        EXPECT_NEAR(c.section.a1, c.worked.a1, 1e-10) << c.name;
        EXPECT_NEAR(c.section.a2, c.worked.a2, 1e-10) << c.name;
    }
}

// ---- Sweeps ------------------------------------------------------------------

constexpr AkPluginParamID kEnables[] = {0, 6, 11, 16};

enum class Kind { LowPass, HighPass, LowShelf, HighShelf, Peaking };

struct Sweep {
    const char* name;
    BandIds band;
    Kind kind;
    AkPluginParamID moving;  // the setting that sweeps
    float from, to;
    float frequencyHz, gainDb, q;  // the others
};

Biquad designed(const Sweep& sweep, double fs, float frequencyHz, float gainDb, float q)
{
    switch (sweep.kind) {
    case Kind::LowPass:
        return lowPass(fs, frequencyHz);
    case Kind::HighPass:
        return highPass(fs, frequencyHz);
    case Kind::LowShelf:
        return lowShelf(fs, frequencyHz, gainDb);
    case Kind::HighShelf:
        return highShelf(fs, frequencyHz, gainDb);
    case Kind::Peaking:
        break;
    }
    return peaking(fs, frequencyHz, gainDb, q);
}

float typeCode(Kind kind)
{
    switch (kind) {
    case Kind::LowPass:
        return 0.0f;
    case Kind::HighPass:
        return 2.0f;
    case Kind::LowShelf:
        return 3.0f;
    default:
        return 1.0f;
    }
}

// Noise through a gentle 500 Hz one-pole low pass: most of its energy lies
// where the sweeps move, as in a game's mix.
std::vector<float> darkNoise(std::size_t frames, double fs, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    const double pole = std::exp(-2.0 * kPi * 500.0 / fs);
    std::vector<float> out(frames);
    double y = 0.0;
    for (float& s : out) {
        y = (1.0 - pole) * sample(generator) + pole * y;
        s = static_cast<float>(2.0 * y);
    }
    return out;
}

// The sweep's value before the block starting at `frame`: linear over the
// render, taken at the block's first frame.
float sweepValue(const Sweep& sweep, std::size_t frame, std::size_t frames)
{
    const double t = static_cast<double>(frame) / static_cast<double>(frames);
    return static_cast<float>(sweep.from + (sweep.to - sweep.from) * t);
}

// Error energy of the effect's left output against the closed-form
// reference, relative to the reference's energy, in dB.
double sweepErrorDb(const Sweep& sweep, AkUInt16 blockFrames)
{
    constexpr double fs = 48000.0;
    constexpr std::size_t frames = 96000;  // 2 s
    const std::vector<float> input = darkNoise(frames, fs, 7);

    QuorbelSession host;
    if (!host.start(48000)) return 0.0;
    for (const AkPluginParamID enable : kEnables) {
        if (enable != sweep.band.enabled) host.set(enable, 0.0f);
    }
    host.set(sweep.band.channel, 0.0f);  // mid
    if (sweep.band.type != 0xFFFF) host.set(sweep.band.type, typeCode(sweep.kind));
    host.set(sweep.band.frequency, sweep.frequencyHz);
    host.set(sweep.band.gain, sweep.gainDb);
    host.set(sweep.band.q, sweep.q);

    DirectForm2 form2;
    DirectForm1 form1;
    double error = 0.0, energy = 0.0;
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const auto count = static_cast<AkUInt16>(std::min<std::size_t>(blockFrames, frames - start));
        float frequencyHz = sweep.frequencyHz, gainDb = sweep.gainDb, q = sweep.q;
        const float value = sweepValue(sweep, start, frames);
        host.set(sweep.moving, value);
        if (sweep.moving == sweep.band.frequency) frequencyHz = value;
        if (sweep.moving == sweep.band.gain) gainDb = value;
        if (sweep.moving == sweep.band.q) q = value;
        const Biquad section = designed(sweep, fs, frequencyHz, gainDb, q);

        // Left and right alike: the side signal is 0 and the mid carries it all.
        HostBlock block(2, count, count);
        for (std::size_t i = 0; i < count; ++i) block.channel(0)[i] = block.channel(1)[i] = input[start + i];
        host.execute(block);
        for (std::size_t i = 0; i < count; ++i) {
            const float x = input[start + i];
            const float mid = (x + x) * kScale;
            const double band = sweep.kind == Kind::Peaking ? form1.step(section, mid) : form2.step(section, mid);
            const double expected = band * kScale;
            const double difference = block.channel(0)[i] - expected;
            error += difference * difference;
            energy += expected * expected;
        }
    }
    return 10.0 * std::log10(error / energy);
}

TEST(MovingSettings, SweepsOfEveryBandKindFollowAFilterWhoseMemoryCarriesAcrossEachChange)
{
    const Sweep sweeps[] = {
        {"band 4 high pass 150 to 300 Hz", kBand4, Kind::HighPass, kBand4.frequency, 150, 300, 150, 0, 1},
        {"band 4 low pass 80 to 120 Hz", kBand4, Kind::LowPass, kBand4.frequency, 80, 120, 80, 0, 1},
        {"band 1 low pass 1 to 4 kHz", kBand1, Kind::LowPass, kBand1.frequency, 1000, 4000, 1000, 0, 1},
        {"band 1 low shelf at 300 Hz, -12 to +12 dB", kBand1, Kind::LowShelf, kBand1.gain, -12, 12, 300, -12, 1},
        {"band 4 high shelf +6 dB, 2 to 8 kHz", kBand4, Kind::HighShelf, kBand4.frequency, 2000, 8000, 2000, 6, 1},
        {"band 2 peaking at 1 kHz, -12 to +12 dB", kBand2, Kind::Peaking, kBand2.gain, -12, 12, 1000, -12, 1.4f},
        {"band 3 peaking +8 dB, 200 Hz to 2 kHz", kBand3, Kind::Peaking, kBand3.frequency, 200, 2000, 200, 8, 2},
        {"band 3 peaking at 400 Hz, Q 0.5 to 8", kBand3, Kind::Peaking, kBand3.q, 0.5f, 8, 400, 6, 0.5f},
    };
    // A restart of the memory at each change costs -10 to -25 dB here; the
    // float rounding of the effect's coefficients and samples stays below
    // -80 dB, the peaking bands' float arithmetic included.
    for (const Sweep& sweep : sweeps) {
        for (const AkUInt16 blockFrames : {64, 1024}) {
            const double errorDb = sweepErrorDb(sweep, blockFrames);
            EXPECT_LT(errorDb, -60.0) << sweep.name << ", blocks of " << blockFrames;
            if (std::getenv("QUORBEL_SWEEP_PRINT") != nullptr) {
                std::printf("%-45s blocks of %4u: %6.1f dB\n", sweep.name, unsigned(blockFrames), errorDb);
            }
        }
    }
}

// ---- Changes that start a band afresh ------------------------------------------

using Settings = std::vector<std::pair<AkPluginParamID, float>>;

void apply(QuorbelSession& host, const Settings& settings)
{
    for (const auto& [id, value] : settings) host.set(id, value);
}

constexpr AkPluginParamID kNoBand = 0xFFFF;

// Only band `keep` on (by its enable ID; none for kNoBand), with `settings`.
Settings alone(AkPluginParamID keep, Settings settings)
{
    Settings all;
    for (const AkPluginParamID enable : kEnables) all.emplace_back(enable, enable == keep ? 1.0f : 0.0f);
    all.insert(all.end(), settings.begin(), settings.end());
    return all;
}

TEST(MovingSettings, ABandSwitchedOnMovedOrReshapedStartsFromSilenceAndOnlyThen)
{
    const HostBlock history = HostBlock::noise(2, 1000, 1000, 30);
    const HostBlock after = HostBlock::noise(2, 512, 512, 31);
    const struct {
        const char* name;
        Settings before;      // the history runs with these
        Settings change;      // then this change
        Settings between;     // and, when not empty, a block with these first
        bool startsAfresh;
    } cases[] = {
        {"band 1 switched on", alone(kNoBand, {{1, 0}, {4, 0}, {3, 900}}), {{0, 1}}, {}, true},
        {"band 1 moved from side to mid", alone(0, {{1, 1}, {4, 0}, {3, 900}}), {{1, 0}}, {}, true},
        {"band 1 high shelf to low pass", alone(0, {{1, 0}, {4, 1}, {3, 900}, {2, 6}}), {{4, 0}}, {}, true},
        {"band 4 low shelf to low pass", alone(16, {{17, 0}, {20, 3}, {19, 300}, {18, -6}}), {{20, 0}}, {}, true},
        {"band 2 switched on", alone(0, {{7, 0}, {8, 6}, {9, 700}}), {{6, 1}, {0, 0}}, {}, true},
        {"band 3 moved from mid to side", alone(11, {{12, 0}, {13, -6}, {14, 300}}), {{12, 1}}, {}, true},
        {"band 1 off, then on again", alone(0, {{1, 0}, {4, 0}, {3, 900}}), {{0, 1}}, {{0, 0}}, true},
        {"band 1 type 1 to 7: still a high shelf", alone(0, {{1, 0}, {4, 1}, {3, 900}, {2, 6}}), {{4, 7}}, {}, false},
        {"band 1 channel 0 to 2: still mid", alone(0, {{1, 0}, {4, 0}, {3, 900}}), {{1, 2}}, {}, false},
        {"band 1 cutoff moves", alone(0, {{1, 0}, {4, 0}, {3, 900}}), {{3, 1200}}, {}, false},
        {"band 2 Q moves", alone(6, {{7, 0}, {8, 6}, {9, 700}}), {{10, 3}}, {}, false},
        {"band 2 flag 1 to 2: still on", alone(6, {{7, 0}, {8, 6}, {9, 700}}), {{6, 2}}, {}, false},
    };
    for (const auto& c : cases) {
        QuorbelSession moved;
        ASSERT_TRUE(moved.start());
        apply(moved, c.before);
        HostBlock scratch = history;
        moved.execute(scratch);
        if (!c.between.empty()) {
            apply(moved, c.between);
            scratch = history;
            moved.execute(scratch);
        }
        apply(moved, c.change);
        HostBlock output = after;
        moved.execute(output);

        // A new effect with the final settings meets the same block with
        // every band as new, the bias included.
        QuorbelSession fresh;
        ASSERT_TRUE(fresh.start());
        apply(fresh, c.before);
        apply(fresh, c.between);
        apply(fresh, c.change);
        HostBlock expected = after;
        fresh.execute(expected);
        if (c.startsAfresh) {
            EXPECT_TRUE(sameOutput(output, expected)) << c.name;
        } else {
            EXPECT_FALSE(sameOutput(output, expected)) << c.name << ": the band's memory should carry over";
        }
    }
}

// ---- Bad samples -------------------------------------------------------------

// Every band on, two on each signal.
const Settings kBusy = {{1, 1}, {2, 6},  {3, 3000}, {4, 3},   {7, 1},   {8, 6},   {9, 1000}, {10, 1},
                        {12, 0}, {13, -6}, {14, 500}, {15, 2}, {17, 0}, {19, 2000}, {20, 0}};

TEST(MovingSettings, ABadSampleSpoilsOnlyItsOwnBlock)
{
    const struct {
        const char* name;
        int channel;
        std::size_t frame;
        float value;
    } cases[] = {
        {"NaN on the left", 0, 200, kNaN},
        {"NaN on the right, last frame", 1, 1023, kNaN},
        {"+infinity on the left", 0, 5, kInf},
        {"-infinity on the right", 1, 600, -kInf},
    };
    for (const auto& c : cases) {
        QuorbelSession host;
        ASSERT_TRUE(host.start());
        apply(host, kBusy);
        HostBlock block = HostBlock::noise(2, 1024, 1024, 40);
        host.execute(block);
        block = HostBlock::noise(2, 1024, 1024, 41);
        block.channel(c.channel)[c.frame] = c.value;
        host.execute(block);

        // All band memories were reached, and cleared after the block: from
        // the next block on the effect sounds as one started afresh there,
        // whose bias has flipped as many times, an even number.
        QuorbelSession fresh;
        ASSERT_TRUE(fresh.start());
        apply(fresh, kBusy);
        for (unsigned seed = 42; seed < 46; ++seed) {
            HostBlock output = HostBlock::noise(2, 1024, 1024, seed);
            HostBlock expected = output;
            host.execute(output);
            fresh.execute(expected);
            for (const float s : output.samples()) ASSERT_TRUE(std::isfinite(s)) << c.name << ", block " << seed;
            EXPECT_TRUE(sameOutput(output, expected)) << c.name << ", block " << seed;
        }
    }
}

// ---- Host calls around changes -----------------------------------------------

TEST(MovingSettings, ABlockOfNoFramesAppliesAChangeWhenTheAllocatorGivesNullForNothing)
{
    // The engine's allocator as some engines have it: a request for no bytes
    // gives null.
    QuorbelSession host;
    host.allocator().refuseEmptyRequests(true);
    ASSERT_TRUE(host.start());
    const auto granted = [&host] { return host.allocator().requestCount() - host.allocator().refusedCount(); };

    const float lowPass = 0.0f;
    host.set(4, lowPass);
    HostBlock empty(2, 16, 0);
    const std::size_t before = granted();
    host.execute(empty);
    // Band 1's two new filter objects: the change did not wait.
    EXPECT_EQ(granted() - before, 2u);

    HostBlock output = HostBlock::noise(2, 256, 256, 50);
    HostBlock expected = output;
    host.execute(output);
    QuorbelSession reference;
    ASSERT_TRUE(reference.start());
    reference.set(4, lowPass);
    reference.execute(expected);
    EXPECT_TRUE(sameOutput(output, expected));

    host.end();
    EXPECT_EQ(host.allocator().liveCount(), 0u);
}

TEST(MovingSettings, ASecondInitReleasesWhatTheFirstBuilt)
{
    QuorbelSession host;
    ASSERT_TRUE(host.start());
    const std::size_t live = host.allocator().liveCount();
    EXPECT_EQ(host.initEffect(), AK_Success);  // a second Init of the same instance
    EXPECT_EQ(host.allocator().liveCount(), live) << "the first Init's band objects are still held";

    // And the instance runs as a new one.
    HostBlock output = HostBlock::noise(2, 256, 256, 51);
    HostBlock expected = output;
    host.execute(output);
    QuorbelSession fresh;
    ASSERT_TRUE(fresh.start());
    fresh.execute(expected);
    EXPECT_TRUE(sameOutput(output, expected));
    host.end();
    EXPECT_EQ(host.allocator().liveCount(), 0u);
}

}  // namespace
}  // namespace quorbel::test
