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

    ButterworthSection butterworth()
    {
        // A stable stage somewhere in the unit circle, with a state that may
        // be large, tiny or subnormal.
        const double radius = uniform(0.0, 0.999);
        const double angle = uniform(0.0, 3.14159);
        ButterworthSection s{};
        s.c.a1 = -2.0 * radius * std::cos(angle);
        s.c.a2 = radius * radius;
        s.c.b0 = uniform(-2, 2);
        s.c.b1 = uniform(-4, 4);
        s.c.b2 = uniform(-2, 2);
        s.memory.w1 = state();
        s.memory.w2 = state();
        s.memory.bias = pick<double>({1e-8, -1e-8});
        return s;
    }

    BellSection peaking()
    {
        const float radius = static_cast<float>(uniform(0.0, 0.999));
        const float angle = static_cast<float>(uniform(0.0, 3.14159));
        BellSection s{};
        s.c.b0 = static_cast<float>(uniform(-2, 2));
        s.c.b1 = static_cast<float>(uniform(-4, 4));
        s.c.b2 = static_cast<float>(uniform(-2, 2));
        s.c.a1 = -2.0f * radius * std::cos(angle);
        s.c.a2 = radius * radius;
        s.memory = {static_cast<float>(state()), static_cast<float>(state()), static_cast<float>(state()),
                    static_cast<float>(state())};
        return s;
    }

    // A moving section on its way between two stable stages, part faded.
    template <typename T>
    MovingSection<T> moving()
    {
        MovingSection<T> m{};
        SectionGlide<T>& g = m.glide;
        const auto stage = [this](SectionCoefficients<T>& c, double size) {
            const double radius = uniform(0.0, 0.999);
            const double angle = uniform(0.0, 3.14159);
            c = {static_cast<T>(size * uniform(-2, 2)), static_cast<T>(size * uniform(-4, 4)),
                 static_cast<T>(size * uniform(-2, 2)), static_cast<T>(size * -2.0 * radius * std::cos(angle)),
                 static_cast<T>(size * radius * radius)};
        };
        stage(g.start, 1.0);
        stage(g.step, 1e-6);
        // Somewhere along a motion of 128 to 512 samples, its weight's first
        // slope anywhere the weight allows.
        const int length = 128 + below(385);
        const double slope = uniform(0.0, 3.0);
        g.samples = static_cast<T>(below(length));
        g.origin = static_cast<T>(uniform(0.0, 1.0));
        g.perSample = static_cast<T>(1.0 / length);
        g.slope = static_cast<T>(slope);
        g.curve2 = static_cast<T>(3.0 - 2.0 * slope);
        g.curve3 = static_cast<T>(slope - 2.0);
        m.history.x1 = static_cast<T>(state());
        m.history.x2 = static_cast<T>(state());
        m.history.y1 = static_cast<T>(state());
        m.history.y2 = static_cast<T>(state());
        // Steady half the time, fading the other half.
        const bool steady = below(2) == 0;
        m.fade.from = steady ? T(1) : static_cast<T>(uniform(0, 1));
        m.fade.step = steady ? T(0) : static_cast<T>(uniform(-0.5, 0.5));
        return m;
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

// One sample of a moving section, written out here from its fields rather
// than through its own step: the weight w = t (slope + t (curve2 + t curve3))
// at t = samples / length, the coefficients start + (w - origin) step, Direct
// Form I with the newest output's term last, and in a fade x + share (y - x)
// with share = from + w step.
template <class T>
T movingSample(MovingSection<T>& m, T x, bool fading)
{
    SectionGlide<T>& g = m.glide;
    DirectForm1Memory<T>& h = m.history;
    g.samples = g.samples + T(1);
    const T t = g.samples * g.perSample;
    const T w = t * (g.slope + t * (g.curve2 + t * g.curve3));
    const T along = w - g.origin;
    const T b0 = g.start.b0 + along * g.step.b0;
    const T b1 = g.start.b1 + along * g.step.b1;
    const T b2 = g.start.b2 + along * g.step.b2;
    const T a1 = g.start.a1 + along * g.step.a1;
    const T a2 = g.start.a2 + along * g.step.a2;
    const T y = (((b0 * x + b1 * h.x1) + b2 * h.x2) - a2 * h.y2) - a1 * h.y1;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    if (!fading) return y;
    const T share = m.fade.from + w * m.fade.step;
    return x + share * (y - x);
}

// Each running band over its whole buffer, in band order, with the library's
// own loops at rest; the kernels' state comes back as those loops leave it.
// A moving band runs the recursion above, sample by sample, in its band's
// precision: with the fade when any moving band fades, without it
// otherwise; a Butterworth band's bias flips once a sample.
void runOneAfterAnother(BandChain& chain, int count)
{
    ButterworthSection* const butterworth[2] = {&chain.at<0>().rest, &chain.at<3>().rest};
    BellSection* const peaking[2] = {&chain.at<1>().rest, &chain.at<2>().rest};
    const bool fades = (chain.has(chain.moving, 0) && chain.at<0>().moving.fades()) ||
                       (chain.has(chain.moving, 1) && chain.at<1>().moving.fades()) ||
                       (chain.has(chain.moving, 2) && chain.at<2>().moving.fades()) ||
                       (chain.has(chain.moving, 3) && chain.at<3>().moving.fades());
    for (int band = 0; band < BandChain::kBandCount; ++band) {
        if (!chain.runs(band)) continue;
        float* samples = chain.buffers[static_cast<std::size_t>(band)];
        if (chain.has(chain.moving, band)) {
            const auto glide = [&](auto& m) {
                for (int i = 0; i < count; ++i) samples[i] = static_cast<float>(movingSample(m, static_cast<double>(samples[i]), fades));
            };
            const auto glideFloat = [&](auto& m) {
                for (int i = 0; i < count; ++i) samples[i] = movingSample(m, samples[i], fades);
            };
            if (band == 0) glide(chain.at<0>().moving);
            if (band == 1) glideFloat(chain.at<1>().moving);
            if (band == 2) glideFloat(chain.at<2>().moving);
            if (band == 3) glide(chain.at<3>().moving);
            if (count % 2 != 0 && (band == 0 || band == 3)) {
                double& bias = butterworth[band == 0 ? 0 : 1]->memory.bias;
                bias = -bias;
            }
            chain.remaining[static_cast<std::size_t>(band)] -= count;
        } else if (band == 0 || band == 3) {
            ButterworthSection& k = *butterworth[band == 0 ? 0 : 1];
            filters::SosStage stage{1.0, k.c.a1, k.c.a2, k.c.b1, k.c.b2, k.c.b0};
            filters::SectionState section{k.memory.w1, k.memory.w2};
            filters::ChannelState channel{k.memory.bias, &section, 1};
            const filters::StageChain stages{1, 1, &stage};
            stages.process(count, samples, channel);
            k.memory.w1 = section.w1;
            k.memory.w2 = section.w2;
            k.memory.bias = channel.bias;
        } else {
            BellSection& k = *peaking[band - 1];
            reference::BellHistory h{k.memory.x1, k.memory.x2, k.memory.y1, k.memory.y2};
            reference::runBell(k.c.b0, k.c.b1, k.c.b2, k.c.a1, k.c.a2, h, samples, count);
            k.memory = {h.x1, h.x2, h.y1, h.y2};
        }
    }
}

::testing::AssertionResult sameState(const BandChain& actual, const BandChain& expected)
{
    const DirectForm2Memory<double>* const b[2][2] = {{&actual.at<0>().rest.memory, &expected.at<0>().rest.memory},
                                                      {&actual.at<3>().rest.memory, &expected.at<3>().rest.memory}};
    for (int i = 0; i < 2; ++i) {
        if (!sameValue(b[i][0]->w1, b[i][1]->w1) || !sameValue(b[i][0]->w2, b[i][1]->w2) ||
            !sameValue(b[i][0]->bias, b[i][1]->bias)) {
            return ::testing::AssertionFailure() << "state of band " << (i == 0 ? 1 : 4);
        }
    }
    const DirectForm1Memory<float>* const p[2][2] = {{&actual.at<1>().rest.memory, &expected.at<1>().rest.memory},
                                                     {&actual.at<2>().rest.memory, &expected.at<2>().rest.memory}};
    for (int i = 0; i < 2; ++i) {
        if (!sameValue(p[i][0]->x1, p[i][1]->x1) || !sameValue(p[i][0]->x2, p[i][1]->x2) ||
            !sameValue(p[i][0]->y1, p[i][1]->y1) || !sameValue(p[i][0]->y2, p[i][1]->y2)) {
            return ::testing::AssertionFailure() << "history of band " << i + 2;
        }
    }
    const auto sameGlide = [](const auto& a, const auto& b) {
        return sameValue(a.glide.start.b0, b.glide.start.b0) && sameValue(a.glide.start.a1, b.glide.start.a1) &&
               sameValue(a.glide.samples, b.glide.samples) && sameValue(a.history.x1, b.history.x1) &&
               sameValue(a.history.x2, b.history.x2) && sameValue(a.history.y1, b.history.y1) &&
               sameValue(a.history.y2, b.history.y2) && sameValue(a.fade.from, b.fade.from) &&
               sameValue(a.glide.perSample, b.glide.perSample);
    };
    if (!sameGlide(actual.at<0>().moving, expected.at<0>().moving) ||
        !sameGlide(actual.at<1>().moving, expected.at<1>().moving) ||
        !sameGlide(actual.at<2>().moving, expected.at<2>().moving) ||
        !sameGlide(actual.at<3>().moving, expected.at<3>().moving)) {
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
    chain.at<0>().rest = random.butterworth();
    chain.at<1>().rest = random.peaking();
    chain.at<2>().rest = random.peaking();
    chain.at<3>().rest = random.butterworth();
    chain.at<0>().moving = random.moving<double>();
    chain.at<1>().moving = random.moving<float>();
    chain.at<2>().moving = random.moving<float>();
    chain.at<3>().moving = random.moving<double>();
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
