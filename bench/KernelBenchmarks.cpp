// The pieces of one block on their own: one Butterworth band, one peaking
// band, the band chain with all four, the mid-side round trip with its
// scratch, the design of a rebuild, and the bare recursion that bounds any
// band chain on one buffer.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/ButterworthBand.h"
#include "SoundEnginePlugin/Section.h"
#include "bench/BenchSession.h"
#include "filters/ChannelState.h"

namespace quorbel::bench {

namespace {

constexpr double kSampleRate = 48000.0;

std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& sample : samples) sample = uniform(generator);
    return samples;
}

// A band designed as the effect designs it, on the mid signal.
BandDesign<double> butterworth(ButterworthTypeCode type, double frequencyHz, double gainDb)
{
    const BandSettings settings{1, 0, static_cast<float>(gainDb), static_cast<float>(frequencyHz), type, 1.0f};
    return designButterworthBand(settings, kSampleRate);
}
BandDesign<float> bell(double frequencyHz, double gainDb)
{
    const BandSettings settings{1, 0, static_cast<float>(gainDb), static_cast<float>(frequencyHz), 0, 1.0f};
    return designPeakingBand(settings, kSampleRate);
}
constexpr ButterworthTypeCode kHighShelf = 1;
constexpr ButterworthTypeCode kLowShelf = 3;

// The four default bands (at `gainDb` and -`gainDb`, the Butterworth cutoffs
// moved up by `up` Hz), band 1 to band 4.
struct FourBands {
    BandDesign<double> band1;
    BandDesign<float> band2;
    BandDesign<float> band3;
    BandDesign<double> band4;
};
FourBands fourBands(double gainDb, double bellGainDb, double up)
{
    return {butterworth(kHighShelf, 5000.0 + 20.0 * up, gainDb), bell(1000.0, bellGainDb), bell(500.0, -bellGainDb),
            butterworth(kLowShelf, 120.0 + up, -gainDb)};
}

void setAtOnce(BandChain& chain, const FourBands& bands)
{
    chain.setAtOnce(0, bands.band1, false, true);
    chain.setAtOnce(1, bands.band2, false, true);
    chain.setAtOnce(2, bands.band3, false, true);
    chain.setAtOnce(3, bands.band4, false, true);
}

void glideTo(BandChain& chain, const FourBands& bands)
{
    chain.glideTo(0, bands.band1);
    chain.glideTo(1, bands.band2);
    chain.glideTo(2, bands.band3);
    chain.glideTo(3, bands.band4);
}

// Band 1 with its default settings (high shelf at 5 kHz, 0 dB) alone in the
// band chain.
void BM_ButterworthBand(benchmark::State& state)
{
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 1);
    BandChain chain;
    chain.setAtOnce(0, butterworth(kHighShelf, 5000.0, 0.0), false, true);
    chain.useBuffers(samples.data(), samples.data());
    for (auto _ : state) {
        chain.run(static_cast<int>(samples.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ButterworthBand)->Arg(1024);

// Band 2 with its default settings as a block after a change runs it: the
// design anew, then the band alone in the chain.
void BM_PeakingBand(benchmark::State& state)
{
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 2);
    BandChain chain;
    chain.setAtOnce(1, bell(1000.0, 0.0), false, true);
    chain.useBuffers(samples.data(), samples.data());
    for (auto _ : state) {
        chain.setAtOnce(1, bell(1000.0, 0.0), false, false);
        chain.run(static_cast<int>(samples.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeakingBand)->Arg(1024);

// The band chain alone with the four default bands on one buffer, as
// Execute runs them after the conversion into mid and side.
void BM_BandChain(benchmark::State& state)
{
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 5);
    BandChain chain;
    setAtOnce(chain, fourBands(0.0, 0.0, 0.0));
    chain.useBuffers(samples.data(), samples.data());
    for (auto _ : state) {
        chain.run(static_cast<int>(samples.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BandChain)->Arg(64)->Arg(256)->Arg(1024);

// The same four bands gliding, each toward a design a little off its own,
// as after a change of every band: the glides aimed, and the loop that runs
// the 64 samples of a block after such a change.
void BM_BandChainGliding(benchmark::State& state)
{
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 5);
    BandChain chain;
    chain.useBuffers(samples.data(), samples.data());
    const FourBands first = fourBands(3.0, 3.0, 0.0);
    const FourBands second = fourBands(3.0, 3.5, 5.0);
    setAtOnce(chain, first);
    // Each round aims every band at the other design, as automation moving
    // every block does: the glides begin again from where they are.
    bool toSecond = true;
    for (auto _ : state) {
        glideTo(chain, toSecond ? second : first);
        chain.run(static_cast<int>(samples.size()));
        toSecond = !toSecond;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BandChainGliding)->Arg(64);

// The gliding loop alone: the same four bands, their glides made a hundred
// times as long (the chain told its rate is a hundred times the design's),
// so that a block runs inside one line of a glide and the aiming, once every
// few hundred blocks, falls out of the figure. Against BM_BandChain/64, the
// cost of a sample in a glide.
void BM_BandChainGlidingLoop(benchmark::State& state)
{
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 5);
    BandChain chain;
    chain.rate = 100.0 * kSampleRate;
    chain.useBuffers(samples.data(), samples.data());
    const FourBands first = fourBands(3.0, 3.0, 0.0);
    const FourBands second = fourBands(3.0, 3.5, 5.0);
    setAtOnce(chain, first);
    bool toSecond = true;
    for (auto _ : state) {
        if (chain.moving == 0) {
            glideTo(chain, toSecond ? second : first);
            toSecond = !toSecond;
        }
        chain.run(static_cast<int>(samples.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BandChainGlidingLoop)->Arg(64);

// Execute with every band off: the two scratch buffers and the conversion
// into mid and side and back. No refill: each round trip scales the block by
// 2 k^2 = 0.99999994, which keeps it far from the subnormals for the length
// of any run.
void BM_MidSideRoundTrip(benchmark::State& state)
{
    BenchSession session;
    applyAllBandsOff(session);
    const auto frames = static_cast<AkUInt16>(state.range(0));
    HostBlock block = HostBlock::noise(2, frames, frames, 3);
    for (auto _ : state) {
        session.execute(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MidSideRoundTrip)->Arg(1024);

// The design work of one rebuild with the default settings: both
// Butterworth bands, each through the designer it keeps, as the effect's
// bands design. Time per rebuild.
void BM_Design(benchmark::State& state)
{
    const BandSettings band1{1, 0, 0.0f, 5000.0f, kHighShelf, 1.0f};
    const BandSettings band4{1, 0, 0.0f, 120.0f, kLowShelf, 1.0f};
    ButterworthBand designer1;
    ButterworthBand designer4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(designer1.design(band1, kSampleRate));
        benchmark::DoNotOptimize(designer4.design(band4, kSampleRate));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Design);

// The Butterworth band's per-sample recursion and nothing else: band 1's
// default stage, its state in locals, one buffer in place. The latency of
// this loop is the floor for any chain of bands on one buffer.
__attribute__((noinline)) void boundRecursion(float* samples, int count, ButterworthSection& band)
{
    ButterworthSection kernel = band;
    for (int i = 0; i < count; ++i) samples[i] = kernel.stepSample(samples[i]);
    band = kernel;
}

void BM_Bound(benchmark::State& state)
{
    ButterworthSection band{};
    band.c = butterworth(kHighShelf, 5000.0, 0.0).section;
    band.memory.bias = filters::kInitialAlternatingBias;
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 4);
    for (auto _ : state) {
        boundRecursion(samples.data(), static_cast<int>(samples.size()), band);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Bound)->Arg(1024);

}  // namespace

}  // namespace quorbel::bench
