// The band chain against the bands run one after another. First the chain
// alone, with random coefficients and state, against the stage chain's and
// the peaking section's own loops; then the whole effect against a plain
// band-by-band effect, over random settings, signals, block sizes from 0 to
// 4096, resets, refused allocations and blocks it must leave alone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/QuorbelFX.h"
#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "SoundEnginePlugin/ScopedFlushToZero.h"
#include "filters/StageChain.h"
#include "tests/plugin/BandByBandEffect.h"
#include "tests/plugin/BellRecursion.h"
#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "tests/support/PluginRecord.h"

namespace quorbel::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bit for bit, except that any NaN matches any NaN: the machine code may
// hold the operands of an addition or multiplication in either order, and
// of two NaN operands the first one comes out.
template <class T>
bool sameValue(T a, T b)
{
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
::testing::AssertionResult sameSamples(const std::vector<T>& actual, const std::vector<T>& expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!sameValue(actual[i], expected[i])) {
            return ::testing::AssertionFailure() << "sample " << i << ": " << actual[i] << " instead of " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- The chain alone -------------------------------------------------------

struct ChainCase {
    unsigned running;
    std::array<int, 4> buffer;  // 0 or 1, per band
    int count;
    unsigned moving = 0;  // the running bands that glide for the whole count
};

class RandomKernels {
public:
    explicit RandomKernels(unsigned seed) : generator_(seed) {}

    ButterworthKernel butterworth()
    {
        // A stable stage somewhere in the unit circle, with a state that may
        // be large, tiny or subnormal.
        const double radius = uniform(0.0, 0.999);
        const double angle = uniform(0.0, 3.14159);
        return {-2.0 * radius * std::cos(angle), radius * radius, uniform(-2, 2), uniform(-4, 4), uniform(-2, 2),
                state(), state(), 0.0, 0.0, pick<double>({1e-8, -1e-8})};
    }

    PeakingKernel peaking()
    {
        const float radius = static_cast<float>(uniform(0.0, 0.999));
        const float angle = static_cast<float>(uniform(0.0, 3.14159));
        return {static_cast<float>(uniform(-2, 2)), static_cast<float>(uniform(-4, 4)), static_cast<float>(uniform(-2, 2)),
                -2.0f * radius * std::cos(angle), radius * radius, static_cast<float>(state()),
                static_cast<float>(state()), static_cast<float>(state()), static_cast<float>(state())};
    }

    // A gliding section on its way between two stable stages, part faded.
    template <class Gliding>
    Gliding gliding()
    {
        using T = decltype(Gliding{}.x1);
        Gliding g{};
        const auto stage = [this](SectionCoefficients<T>& c, double size) {
            const double radius = uniform(0.0, 0.999);
            const double angle = uniform(0.0, 3.14159);
            c = {static_cast<T>(size * uniform(-2, 2)), static_cast<T>(size * uniform(-4, 4)),
                 static_cast<T>(size * uniform(-2, 2)), static_cast<T>(size * -2.0 * radius * std::cos(angle)),
                 static_cast<T>(size * radius * radius)};
        };
        stage(g.from, 1.0);
        stage(g.delta, 1e-6);
        // Somewhere along a motion of 128 to 512 samples, its weight's first
        // slope anywhere the weight allows.
        const int length = 128 + below(385);
        const double slope = uniform(0.0, 3.0);
        g.steps = static_cast<T>(below(length));
        g.origin = static_cast<T>(uniform(0.0, 1.0));
        g.perStep = static_cast<T>(1.0 / length);
        g.slope = static_cast<T>(slope);
        g.curve2 = static_cast<T>(3.0 - 2.0 * slope);
        g.curve3 = static_cast<T>(slope - 2.0);
        g.x1 = static_cast<T>(state());
        g.x2 = static_cast<T>(state());
        g.y1 = static_cast<T>(state());
        g.y2 = static_cast<T>(state());
        // Steady half the time, fading the other half.
        const bool steady = below(2) == 0;
        g.wetFrom = steady ? T(1) : static_cast<T>(uniform(0, 1));
        g.wetDelta = steady ? T(0) : static_cast<T>(uniform(-0.5, 0.5));
        if constexpr (std::is_same_v<Gliding, GlidingButterworth>) g.bias = pick<double>({1e-8, -1e-8});
        return g;
    }

    std::vector<float> signal(int count)
    {
        const double scale = std::pow(10.0, uniform(-40, 4));
        std::vector<float> samples(static_cast<std::size_t>(count));
        for (float& s : samples) s = static_cast<float>(uniform(-scale, scale));
        return samples;
    }

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(generator_); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator_); }

    template <class T>
    T pick(std::initializer_list<T> values)
    {
        return values.begin()[below(static_cast<int>(values.size()))];
    }

private:
    double state() { return pick<double>({0.0, 1e-42, -3e-39, 0.5, -1.0}) * uniform(0.5, 2.0) + pick<double>({0.0, 0.0, uniform(-1, 1)}); }

    std::mt19937 generator_;
};

// One sample of a gliding section, written out here from its fields rather
// than through its own step: the weight w = t (slope + t (curve2 + t curve3))
// at t = steps / length, the coefficients from + (w - origin) delta, Direct
// Form I with the newest output's term last, and in a fade x + wet (y - x)
// with wet = wetFrom + w wetDelta.
template <class T, class Gliding>
T glidingSample(Gliding& g, T x, bool fading)
{
    g.steps = g.steps + T(1);
    const T t = g.steps * g.perStep;
    const T w = t * (g.slope + t * (g.curve2 + t * g.curve3));
    const T along = w - g.origin;
    const T b0 = g.from.b0 + along * g.delta.b0;
    const T b1 = g.from.b1 + along * g.delta.b1;
    const T b2 = g.from.b2 + along * g.delta.b2;
    const T a1 = g.from.a1 + along * g.delta.a1;
    const T a2 = g.from.a2 + along * g.delta.a2;
    const T y = (((b0 * x + b1 * g.x1) + b2 * g.x2) - a2 * g.y2) - a1 * g.y1;
    g.x2 = g.x1;
    g.x1 = x;
    g.y2 = g.y1;
    g.y1 = y;
    if (!fading) return y;
    const T wet = g.wetFrom + w * g.wetDelta;
    return x + wet * (y - x);
}

// Each running band over its whole buffer, in band order, with the library's
// own loops at rest; the kernels' state comes back as those loops leave it.
// A gliding band runs the recursion above, sample by sample, in its band's
// precision: with the fade when any gliding band fades, without it
// otherwise; its bias flips once a sample.
void runOneAfterAnother(BandChain& chain, int count)
{
    ButterworthKernel* const butterworth[2] = {&chain.band1, &chain.band4};
    PeakingKernel* const peaking[2] = {&chain.band2, &chain.band3};
    const bool fades = (chain.has(chain.moving, 0) && chain.gliding1.fades()) ||
                       (chain.has(chain.moving, 1) && chain.gliding2.fades()) ||
                       (chain.has(chain.moving, 2) && chain.gliding3.fades()) ||
                       (chain.has(chain.moving, 3) && chain.gliding4.fades());
    for (int band = 0; band < BandChain::kBandCount; ++band) {
        if (!chain.runs(band)) continue;
        float* samples = chain.buffers[static_cast<std::size_t>(band)];
        if (chain.has(chain.moving, band)) {
            const auto glide = [&](auto& g) {
                using T = decltype(g.x1);
                for (int i = 0; i < count; ++i) {
                    samples[i] = static_cast<float>(glidingSample(g, static_cast<T>(samples[i]), fades));
                }
            };
            if (band == 0) glide(chain.gliding1);
            if (band == 1) glide(chain.gliding2);
            if (band == 2) glide(chain.gliding3);
            if (band == 3) glide(chain.gliding4);
            if (count % 2 != 0 && band == 0) chain.gliding1.bias = -chain.gliding1.bias;
            if (count % 2 != 0 && band == 3) chain.gliding4.bias = -chain.gliding4.bias;
            chain.remaining[static_cast<std::size_t>(band)] -= count;
        } else if (band == 0 || band == 3) {
            ButterworthKernel& k = *butterworth[band == 0 ? 0 : 1];
            filters::SosStage stage{1.0, k.a1, k.a2, k.b1, k.b2, k.b0};
            filters::SectionState section{k.w1, k.w2};
            filters::ChannelState channel{k.bias, &section, 1};
            const filters::StageChain stages{1, 1, &stage};
            stages.process(count, samples, channel);
            k.w1 = section.w1;
            k.w2 = section.w2;
            k.bias = channel.bias;
        } else {
            PeakingKernel& k = *peaking[band - 1];
            reference::BellHistory h{k.x1, k.x2, k.y1, k.y2};
            reference::runBell(k.b0, k.b1, k.b2, k.a1, k.a2, h, samples, count);
            k.x1 = h.x1;
            k.x2 = h.x2;
            k.y1 = h.y1;
            k.y2 = h.y2;
        }
    }
}

::testing::AssertionResult sameState(const BandChain& actual, const BandChain& expected)
{
    const ButterworthKernel* const b[2][2] = {{&actual.band1, &expected.band1}, {&actual.band4, &expected.band4}};
    for (int i = 0; i < 2; ++i) {
        if (!sameValue(b[i][0]->w1, b[i][1]->w1) || !sameValue(b[i][0]->w2, b[i][1]->w2) ||
            !sameValue(b[i][0]->bias, b[i][1]->bias)) {
            return ::testing::AssertionFailure() << "state of band " << (i == 0 ? 1 : 4);
        }
    }
    const PeakingKernel* const p[2][2] = {{&actual.band2, &expected.band2}, {&actual.band3, &expected.band3}};
    for (int i = 0; i < 2; ++i) {
        if (!sameValue(p[i][0]->x1, p[i][1]->x1) || !sameValue(p[i][0]->x2, p[i][1]->x2) ||
            !sameValue(p[i][0]->y1, p[i][1]->y1) || !sameValue(p[i][0]->y2, p[i][1]->y2)) {
            return ::testing::AssertionFailure() << "history of band " << i + 2;
        }
    }
    const auto sameGlide = [](const auto& a, const auto& b) {
        return sameValue(a.from.b0, b.from.b0) && sameValue(a.from.a1, b.from.a1) && sameValue(a.steps, b.steps) &&
               sameValue(a.x1, b.x1) && sameValue(a.x2, b.x2) && sameValue(a.y1, b.y1) && sameValue(a.y2, b.y2) &&
               sameValue(a.wetFrom, b.wetFrom) && sameValue(a.perStep, b.perStep);
    };
    if (!sameGlide(actual.gliding1, expected.gliding1) || !sameValue(actual.gliding1.bias, expected.gliding1.bias) ||
        !sameGlide(actual.gliding2, expected.gliding2) || !sameGlide(actual.gliding3, expected.gliding3) ||
        !sameGlide(actual.gliding4, expected.gliding4) || !sameValue(actual.gliding4.bias, expected.gliding4.bias)) {
        return ::testing::AssertionFailure() << "gliding state";
    }
    if (actual.remaining != expected.remaining) return ::testing::AssertionFailure() << "glide lengths";
    return ::testing::AssertionSuccess();
}

std::string describe(const ChainCase& c)
{
    std::ostringstream text;
    text << "bands";
    for (int band = 0; band < 4; ++band) {
        if ((c.running >> band & 1u) != 0) text << ' ' << band + 1 << (c.buffer[static_cast<std::size_t>(band)] == 0 ? "/mid" : "/side");
    }
    text << ", " << c.count << " samples";
    if (c.moving != 0) text << ", gliding mask " << c.moving;
    return text.str();
}

void expectChainMatches(const ChainCase& c, RandomKernels& random)
{
    BandChain chain;
    chain.band1 = random.butterworth();
    chain.band2 = random.peaking();
    chain.band3 = random.peaking();
    chain.band4 = random.butterworth();
    chain.gliding1 = random.gliding<GlidingButterworth>();
    chain.gliding2 = random.gliding<GlidingPeaking>();
    chain.gliding3 = random.gliding<GlidingPeaking>();
    chain.gliding4 = random.gliding<GlidingButterworth>();
    chain.running = c.running;
    chain.moving = c.moving & c.running;
    chain.remaining = {1 << 20, 1 << 20, 1 << 20, 1 << 20};
    std::vector<float> buffers[2] = {random.signal(c.count), random.signal(c.count)};
    std::vector<float> expectedBuffers[2] = {buffers[0], buffers[1]};
    BandChain expected = chain;
    for (int band = 0; band < 4; ++band) {
        const int b = c.buffer[static_cast<std::size_t>(band)];
        chain.buffers[static_cast<std::size_t>(band)] = buffers[b].data();
        expected.buffers[static_cast<std::size_t>(band)] = expectedBuffers[b].data();
    }

    chain.run(c.count);
    runOneAfterAnother(expected, c.count);

    const std::string name = describe(c);
    EXPECT_TRUE(sameSamples(buffers[0], expectedBuffers[0])) << name << ", mid";
    EXPECT_TRUE(sameSamples(buffers[1], expectedBuffers[1])) << name << ", side";
    EXPECT_TRUE(sameState(chain, expected)) << name;
}

TEST(FastPathIdentity, EverySetOfBandsOnEveryLayoutOfBuffersAtEverySmallCount)
{
    // Counts around the skew's reach at both ends of a block, for each of
    // the 16 sets of bands and each of the 16 ways to place them.
    RandomKernels random(61);
    for (unsigned running = 0; running < 16; ++running) {
        for (unsigned layout = 0; layout < 16; ++layout) {
            for (int count = 0; count <= 40; ++count) {
                const std::array<int, 4> buffer = {static_cast<int>(layout & 1u), static_cast<int>(layout >> 1 & 1u),
                                                   static_cast<int>(layout >> 2 & 1u), static_cast<int>(layout >> 3 & 1u)};
                expectChainMatches({running, buffer, count}, random);
                // Every running band gliding, through the gliding loops;
                // some of them, each band alone.
                expectChainMatches({running, buffer, count, 0xFu}, random);
                expectChainMatches({running, buffer, count, static_cast<unsigned>(random.below(16))}, random);
            }
        }
    }
}

TEST(FastPathIdentity, RandomSetsOfBandsAtCountsUpTo4096)
{
    RandomKernels random(62);
    for (int trial = 0; trial < 300; ++trial) {
        const unsigned running = static_cast<unsigned>(random.below(16));
        const std::array<int, 4> buffer = {random.below(2), random.below(2), random.below(2), random.below(2)};
        const int count = trial < 8 ? 4096 - trial : random.below(4097);
        expectChainMatches({running, buffer, count, trial % 2 == 0 ? 0xFu : 0u}, random);
    }
}

// ---- The whole effect --------------------------------------------------------

// The Quorbel record in this program's own registration list: the plug-in's
// code is linked in.
const AK::PluginRegistration* linkedRecord() { return test::linkedRecord(g_pAKPluginList); }

// The effect in a host session over that record, beside the band-by-band
// effect reading the same parameter object.
class EffectPair {
public:
    explicit EffectPair(AkUInt32 sampleRate) : session(linkedRecord(), hostkit::Bookkeeping::LiveBlocks)
    {
        EXPECT_TRUE(session.start(sampleRate));
        params = static_cast<QuorbelFXParams*>(session.params());
        reference = std::make_unique<BandByBandEffect>(*params, static_cast<double>(sampleRate));
    }
    ~EffectPair()
    {
        session.end();
        EXPECT_EQ(session.allocator().liveCount(), 0u);
        EXPECT_EQ(session.allocator().badFreeCount(), 0u);
        EXPECT_EQ(session.allocator().guardViolationCount(), 0u);
    }

    void set(AkPluginParamID id, float value) { params->SetParam(id, &value, sizeof value); }

    hostkit::HostSession session;
    QuorbelFXParams* params = nullptr;
    std::unique_ptr<BandByBandEffect> reference;
};

// What can happen before one block.
enum class Fault { None, ScratchRefused, BandObjectRefused, NotStereo };

class RandomSession {
public:
    explicit RandomSession(unsigned seed) : random_(seed) {}

    // A random value for a random parameter, with the values that matter
    // often among them: off and odd enables, both signals and odd channels,
    // every type code and some that are none, gains past the ranges,
    // frequencies at and past Nyquist, Q of zero or below, NaN and infinity.
    void changeSetting(EffectPair& pair, hostkit::HostSession& twin, std::string& log)
    {
        const auto id = static_cast<AkPluginParamID>(random_.below(static_cast<int>(kParamCount)));
        const std::string name = kParams[id].name;
        const auto is = [&name](const char* suffix) {
            const std::string end(suffix);
            return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
        };
        const bool often = random_.below(4) != 0;
        float value = 0.0f;
        if (is("Enabled")) {
            value = random_.pick<float>({0, 1, 1, 1, 2});
        } else if (is("Channel")) {
            value = random_.pick<float>({0, 1, 1, 2, -1});
        } else if (is("Type")) {
            value = random_.pick<float>({0, 1, 2, 3, 4, -1, 7});
        } else if (is("GainDb")) {
            value = often ? static_cast<float>(random_.uniform(-24, 24)) : random_.pick<float>({0, -30, 30, kNaN, kInf});
        } else if (is("FrequencyHz")) {
            value = often ? static_cast<float>(std::pow(10.0, random_.uniform(1.3, 4.3)))
                          : random_.pick<float>({0, -100, 5, 23999, 24000, 30000, 47000, kNaN, kInf});
        } else {  // Q
            value = often ? static_cast<float>(random_.uniform(0.05, 12)) : random_.pick<float>({0, -1, 1e-6f, kNaN, kInf});
        }
        pair.set(id, value);
        twin.set(id, value);
        log += " " + name + "=" + std::to_string(value);
    }

    AkUInt16 frames()
    {
        switch (random_.below(4)) {
        case 0:
            return static_cast<AkUInt16>(random_.below(30));
        case 1:
            return random_.pick<AkUInt16>({64, 128, 256, 512, 1024, 2048, 4096});
        case 2:
            return static_cast<AkUInt16>(random_.below(300));
        default:
            return static_cast<AkUInt16>(random_.below(4097));
        }
    }

    void fill(hostkit::HostBlock& block)
    {
        float* samples = block.data();
        const std::size_t count = block.samples().size();
        const int kind = random_.below(20);
        const double scale = std::pow(10.0, random_.uniform(-6, 4));
        for (std::size_t i = 0; i < count; ++i) samples[i] = kind < 2 ? 0.0f : static_cast<float>(random_.uniform(-scale, scale));
        if (kind == 2 && count > 0) samples[static_cast<std::size_t>(random_.below(static_cast<int>(count)))] = random_.pick<float>({kNaN, kInf, -kInf});
    }

    RandomKernels& random() { return random_; }

private:
    RandomKernels random_;
};

// `samples` through `session` in two blocks, the first of `first` frames.
void executeInTwo(hostkit::HostSession& session, hostkit::HostBlock& samples, AkUInt16 first)
{
    const AkUInt16 frames = samples.validFrames();
    for (const auto& [from, count] : {std::pair<AkUInt16, AkUInt16>{0, first},
                                      std::pair<AkUInt16, AkUInt16>{first, static_cast<AkUInt16>(frames - first)}}) {
        hostkit::HostBlock part(samples.channels(), count, count);
        for (AkUInt32 c = 0; c < samples.channels(); ++c) std::copy_n(samples.channel(c) + from, count, part.channel(c));
        session.execute(part);
        for (AkUInt32 c = 0; c < samples.channels(); ++c) std::copy_n(part.channel(c), count, samples.channel(c) + from);
    }
}

bool allFinite(const std::vector<float>& samples)
{
    for (const float s : samples) {
        if (!std::isfinite(s)) return false;
    }
    return true;
}

// The effect beside the band-by-band effect, block after block. Most
// changes come after a Reset, which they take at once. Now and then comes a
// stretch of blocks whose changes come without one, so that bands glide and
// fade, which the band-by-band effect does not follow; there the effect is
// held to a twin driven by the same calls, whose blocks are cut in two at a
// random frame (a glide cut into blocks sounds as one block, and a cut puts
// the ends of the fast paths' stretches elsewhere), and the stretch ends
// with a new effect for all three. Outside the stretches the twin runs the same
// blocks whole, with the same refusals, and gives the same bits too.
void runSession(unsigned seed, AkUInt32 sampleRate, int blocks)
{
    EffectPair pair(sampleRate);
    hostkit::HostSession twin(linkedRecord(), hostkit::Bookkeeping::LiveBlocks);
    ASSERT_TRUE(twin.start(sampleRate));
    RandomSession session(seed);
    RandomKernels& random = session.random();
    int stretchLeft = 0;  // blocks left of a stretch of changes without a Reset
    int glidingBlocks = 0;
    const auto resetAll = [&](std::string& log) {
        pair.session.effect()->Reset();
        twin.effect()->Reset();
        pair.reference->reset();
        log += " reset";
    };
    for (int block = 0; block < blocks; ++block) {
        std::string log;
        const bool stretchEnds = stretchLeft == 1;
        if (stretchLeft > 0) --stretchLeft;
        if (stretchEnds) {
            // Where a band's alternating bias stands after fades and fresh
            // starts the band-by-band effect cannot follow; all three start
            // afresh from the same settings.
            EXPECT_EQ(pair.session.termEffect(), AK_Success);
            EXPECT_EQ(twin.termEffect(), AK_Success);
            ASSERT_EQ(pair.session.makeEffect(sampleRate, 2), AK_Success);
            ASSERT_EQ(twin.makeEffect(sampleRate, 2), AK_Success);
            pair.reference = std::make_unique<BandByBandEffect>(*pair.params, static_cast<double>(sampleRate));
            log += " (a stretch ends with a new effect)";
        } else if (stretchLeft == 0 && random.below(15) == 0) {
            stretchLeft = 3 + random.below(10);
            resetAll(log);
            log += " (a stretch of " + std::to_string(stretchLeft) + " blocks begins)";
        }
        const bool gliding = stretchLeft > 0;
        glidingBlocks += gliding ? 1 : 0;
        const int changes = random.below(10) < (gliding ? 5 : 3) ? 1 + random.below(3) : 0;
        if (changes > 0 && !gliding) resetAll(log);
        for (int c = 0; c < changes; ++c) session.changeSetting(pair, twin, log);
        if (!gliding && random.below(25) == 0) resetAll(log);

        const AkUInt16 valid = session.frames();
        AkUInt16 maxFrames = valid;
        if (random.below(4) == 0) maxFrames = static_cast<AkUInt16>(valid + random.below(17));
        if (random.below(20) == 0 && valid > 0) maxFrames = static_cast<AkUInt16>(random.below(valid));  // more valid than room

        Fault fault = Fault::None;
        switch (gliding ? 40 : random.below(40)) {
        case 0:
            fault = Fault::ScratchRefused;
            break;
        case 1:
        case 2:
            fault = Fault::BandObjectRefused;
            break;
        case 3:
            fault = Fault::NotStereo;
            break;
        default:
            break;
        }
        const AkUInt8 channels = fault == Fault::NotStereo ? random.pick<AkUInt8>({1, 6}) : 2;

        hostkit::HostBlock samples(channels, maxFrames, valid);
        session.fill(samples);
        std::vector<float> expected = samples.samples();
        hostkit::HostBlock twinSamples = samples;

        const bool changePending = pair.params->changeMask.any();
        const int frames = valid < maxFrames ? valid : maxFrames;
        int refused = -1;
        const std::size_t next = pair.session.allocator().requestCount();
        const std::size_t twinNext = twin.allocator().requestCount();
        if (fault == Fault::ScratchRefused) {
            const auto which = static_cast<std::size_t>(random.below(2));  // side or mid
            pair.session.allocator().failRequest(next + which);
            twin.allocator().failRequest(twinNext + which);
            log += " scratch refused";
        } else if (fault == Fault::BandObjectRefused && changePending) {
            // After the two scratch buffers come the band objects the change needs.
            refused = random.below(4);
            pair.session.allocator().failRequest(next + 2 + static_cast<std::size_t>(refused));
            twin.allocator().failRequest(twinNext + 2 + static_cast<std::size_t>(refused));
            log += " band request " + std::to_string(refused) + " refused";
        }

        // A block of no frames needs no scratch and runs without it.
        if (channels == 2 && (fault != Fault::ScratchRefused || frames == 0)) {
            // In the mode the effect runs its blocks in.
            const ScopedFlushToZero flushToZero;
            if (changePending) pair.reference->applyChanges(refused);
            if (!gliding) pair.reference->process(expected.data(), expected.data() + maxFrames, frames);
        }
        pair.session.execute(samples);
        pair.session.allocator().stopFailing();
        // A bad sample clears the memories it reached at the end of its
        // block, so a block that holds one stays whole.
        const bool cut = gliding && channels == 2 && valid <= maxFrames && valid > 1 && allFinite(twinSamples.samples());
        if (cut) {
            const auto first = static_cast<AkUInt16>(1 + random.below(valid - 1));
            executeInTwo(twin, twinSamples, first);
            log += " (the twin's block cut after " + std::to_string(first) + ")";
        } else {
            twin.execute(twinSamples);
        }
        twin.allocator().stopFailing();

        const std::string name = "seed " + std::to_string(seed) + ", rate " + std::to_string(sampleRate) + ", block " +
                                 std::to_string(block) + " (" + std::to_string(valid) + " of " +
                                 std::to_string(maxFrames) + " frames, " + std::to_string(channels) + " channels)" + log;
        if (!gliding) {
            ASSERT_TRUE(sameSamples(samples.samples(), expected)) << name;
        }
        ASSERT_TRUE(sameSamples(twinSamples.samples(), samples.samples())) << name << ", against the twin";
    }
    EXPECT_GT(glidingBlocks, blocks / 10) << "seed " << seed;
    twin.end();
    EXPECT_EQ(twin.allocator().liveCount(), 0u);
}

TEST(FastPathIdentity, EffectMatchesTheBandsRunOneAfterAnother)
{
    const struct {
        unsigned seed;
        AkUInt32 sampleRate;
    } sessions[] = {{1, 48000}, {2, 44100}, {3, 48000}, {4, 96000}, {5, 11025}, {6, 48000}};
    for (const auto& s : sessions) runSession(s.seed, s.sampleRate, 400);
}

}  // namespace
}  // namespace quorbel::test
