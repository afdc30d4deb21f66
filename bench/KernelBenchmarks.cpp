// The pieces of one block on their own: one Butterworth band, one peaking
// band, the band chain with all four, the mid-side round trip with its
// scratch, the design of a rebuild, and the bare recursion that bounds any
// band chain on one buffer.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "SoundEnginePlugin/BandChain.h"
#include "SoundEnginePlugin/Section.h"
#include "SoundEnginePlugin/PeakingSection.h"
#include "bench/BenchSession.h"
#include "filters/ButterworthDesigns.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"

namespace quorbel::bench {

namespace {

// A band at rest as the chain runs it, from a filter's designed stage and
// memory or a peaking section.
ButterworthSection restingOf(const filters::SosStage& stage, const filters::ChannelState& channel)
{
    const filters::SectionState& section = channel.sections[0];
    ButterworthSection s{};
    s.c.b0 = stage.b0;
    s.c.b1 = stage.b1;
    s.c.b2 = stage.b2;
    s.c.a1 = stage.a1;
    s.c.a2 = stage.a2;
    s.memory = {section.w1, section.w2, 0.0, 0.0, channel.bias};
    return s;
}
BellSection restingOf(const PeakingSection& section)
{
    const PeakingHistory& h = section.histories[0];
    return {{section.b0, section.b1, section.b2, section.a1, section.a2}, {h.x1, h.x2, h.y1, h.y2}};
}

using filters::ButterworthHighShelfDesign;
using filters::ButterworthLowShelfDesign;
using filters::ParamTag;

constexpr double kSampleRate = 48000.0;

std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& sample : samples) sample = uniform(generator);
    return samples;
}

// The way a rebuild designs a Butterworth band: the holder takes the
// settings, the processing filter copies them clamped.
template <class Design>
void designBand(filters::PlainFilter<Design>& processing, filters::RampedFilter<Design>& holder, double frequencyHz,
                double gainDb)
{
    filters::ParamVector params{};
    const struct {
        ParamTag tag;
        double value;
    } settings[] = {{ParamTag::Order, 2.0},
                    {ParamTag::SampleRate, kSampleRate},
                    {ParamTag::Frequency, frequencyHz},
                    {ParamTag::Gain, gainDb}};
    for (const auto& setting : settings) {
        const int index = holder.indexOfTag(setting.tag);
        if (index != -1) params[static_cast<std::size_t>(index)] = setting.value;
    }
    holder.assignParams(params);
    processing.adoptParamsFrom(&holder);
}

// Band 1 with its default settings (high shelf at 5 kHz, 0 dB), run through
// the filter interface the way the effect runs a band on its own.
void BM_ButterworthBand(benchmark::State& state)
{
    filters::PlainFilter<ButterworthHighShelfDesign> processing;
    filters::RampedFilter<ButterworthHighShelfDesign> holder;
    designBand(processing, holder, 5000.0, 0.0);
    filters::DesignedFilter& band = processing;
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 1);
    float* const channels[1] = {samples.data()};
    for (auto _ : state) {
        band.filterBlock(static_cast<int>(samples.size()), channels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ButterworthBand)->Arg(1024);

// Band 2 with its default settings as a block runs it: the coefficients
// anew, then the recursion.
void BM_PeakingBand(benchmark::State& state)
{
    PeakingSection section;
    section.zeroAll();
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 2);
    for (auto _ : state) {
        section.updateCoefficients(0.0f, 1000.0f, 1.0f, static_cast<float>(kSampleRate));
        section.processInPlace(samples.data(), static_cast<AkInt32>(samples.size()), false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeakingBand)->Arg(1024);

// The band chain alone with the four default bands on one buffer, as
// Execute runs them after the conversion into mid and side.
void BM_BandChain(benchmark::State& state)
{
    filters::PlainFilter<ButterworthHighShelfDesign> processing1;
    filters::RampedFilter<ButterworthHighShelfDesign> holder1;
    designBand(processing1, holder1, 5000.0, 0.0);
    filters::PlainFilter<ButterworthLowShelfDesign> processing4;
    filters::RampedFilter<ButterworthLowShelfDesign> holder4;
    designBand(processing4, holder4, 120.0, 0.0);
    PeakingSection section2;
    section2.zeroAll();
    section2.updateCoefficients(0.0f, 1000.0f, 1.0f, static_cast<float>(kSampleRate));
    PeakingSection section3;
    section3.zeroAll();
    section3.updateCoefficients(0.0f, 500.0f, 1.0f, static_cast<float>(kSampleRate));

    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 5);
    BandChain chain;
    chain.at<0>().rest = restingOf(processing1.core().chain.stages[0], processing1.channelState());
    chain.at<1>().rest = restingOf(section2);
    chain.at<2>().rest = restingOf(section3);
    chain.at<3>().rest = restingOf(processing4.core().chain.stages[0], processing4.channelState());
    chain.buffers = {samples.data(), samples.data(), samples.data(), samples.data()};
    chain.running = kAllBands;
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
    filters::PlainFilter<ButterworthHighShelfDesign> processing1;
    filters::RampedFilter<ButterworthHighShelfDesign> holder1;
    designBand(processing1, holder1, 5000.0, 3.0);
    filters::PlainFilter<ButterworthLowShelfDesign> processing4;
    filters::RampedFilter<ButterworthLowShelfDesign> holder4;
    designBand(processing4, holder4, 120.0, -3.0);
    PeakingSection section2;
    section2.zeroAll();
    section2.updateCoefficients(3.0f, 1000.0f, 1.0f, static_cast<float>(kSampleRate));
    PeakingSection section3;
    section3.zeroAll();
    section3.updateCoefficients(-3.0f, 500.0f, 1.0f, static_cast<float>(kSampleRate));

    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 5);
    BandChain chain;
    chain.useBuffers(samples.data(), samples.data());
    const filters::SosStage first1 = processing1.core().chain.stages[0];
    const filters::SosStage first4 = processing4.core().chain.stages[0];
    const PeakingSection first2 = section2;
    const PeakingSection first3 = section3;
    const auto point = [](double f, double g, double q) {
        return DesignPoint::of(filters::FilterShape::LowShelf, kSampleRate, f, g, q);
    };
    chain.setAtOnce(0, first1, point(5000.0, 3.0, 1.0), false, true);
    chain.setAtOnce(1, first2, point(1000.0, 3.0, 1.0), false, true);
    chain.setAtOnce(2, first3, point(500.0, -3.0, 1.0), false, true);
    chain.setAtOnce(3, first4, point(120.0, -3.0, 1.0), false, true);
    designBand(processing1, holder1, 5100.0, 3.0);
    designBand(processing4, holder4, 125.0, -3.0);
    section2.updateCoefficients(3.5f, 1000.0f, 1.0f, static_cast<float>(kSampleRate));
    section3.updateCoefficients(-3.5f, 500.0f, 1.0f, static_cast<float>(kSampleRate));
    const filters::SosStage second1 = processing1.core().chain.stages[0];
    const filters::SosStage second4 = processing4.core().chain.stages[0];
    // Each round aims every band at the other design, as automation moving
    // every block does: the glides begin again from where they are.
    bool toSecond = true;
    for (auto _ : state) {
        chain.glideTo(0, toSecond ? second1 : first1, point(toSecond ? 5100.0 : 5000.0, 3.0, 1.0));
        chain.glideTo(1, toSecond ? section2 : first2, point(1000.0, toSecond ? 3.5 : 3.0, 1.0));
        chain.glideTo(2, toSecond ? section3 : first3, point(500.0, toSecond ? -3.5 : -3.0, 1.0));
        chain.glideTo(3, toSecond ? second4 : first4, point(toSecond ? 125.0 : 120.0, -3.0, 1.0));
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
    filters::PlainFilter<ButterworthHighShelfDesign> processing1;
    filters::RampedFilter<ButterworthHighShelfDesign> holder1;
    designBand(processing1, holder1, 5000.0, 3.0);
    filters::PlainFilter<ButterworthLowShelfDesign> processing4;
    filters::RampedFilter<ButterworthLowShelfDesign> holder4;
    designBand(processing4, holder4, 120.0, -3.0);
    PeakingSection section2;
    section2.zeroAll();
    section2.updateCoefficients(3.0f, 1000.0f, 1.0f, static_cast<float>(kSampleRate));
    PeakingSection section3;
    section3.zeroAll();
    section3.updateCoefficients(-3.0f, 500.0f, 1.0f, static_cast<float>(kSampleRate));

    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 5);
    BandChain chain;
    chain.rate = 100.0 * kSampleRate;
    chain.useBuffers(samples.data(), samples.data());
    const auto point = [](double f, double g) {
        return DesignPoint::of(filters::FilterShape::LowShelf, kSampleRate, f, g, 1.0);
    };
    const filters::SosStage first1 = processing1.core().chain.stages[0];
    const filters::SosStage first4 = processing4.core().chain.stages[0];
    const PeakingSection first2 = section2;
    const PeakingSection first3 = section3;
    chain.setAtOnce(0, first1, point(5000.0, 3.0), false, true);
    chain.setAtOnce(1, first2, point(1000.0, 3.0), false, true);
    chain.setAtOnce(2, first3, point(500.0, -3.0), false, true);
    chain.setAtOnce(3, first4, point(120.0, -3.0), false, true);
    designBand(processing1, holder1, 5100.0, 3.0);
    designBand(processing4, holder4, 125.0, -3.0);
    section2.updateCoefficients(3.5f, 1000.0f, 1.0f, static_cast<float>(kSampleRate));
    section3.updateCoefficients(-3.5f, 500.0f, 1.0f, static_cast<float>(kSampleRate));
    const filters::SosStage second1 = processing1.core().chain.stages[0];
    const filters::SosStage second4 = processing4.core().chain.stages[0];
    bool toSecond = true;
    for (auto _ : state) {
        if (chain.moving == 0) {
            chain.glideTo(0, toSecond ? second1 : first1, point(toSecond ? 5100.0 : 5000.0, 3.0));
            chain.glideTo(1, toSecond ? section2 : first2, point(1000.0, toSecond ? 3.5 : 3.0));
            chain.glideTo(2, toSecond ? section3 : first3, point(500.0, toSecond ? -3.5 : -3.0));
            chain.glideTo(3, toSecond ? second4 : first4, point(toSecond ? 125.0 : 120.0, -3.0));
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

// The design work of one rebuild with the default settings: both Butterworth
// bands, holder and processing filter each. Time per rebuild.
void BM_Design(benchmark::State& state)
{
    filters::PlainFilter<ButterworthHighShelfDesign> processing1;
    filters::RampedFilter<ButterworthHighShelfDesign> holder1;
    filters::PlainFilter<ButterworthLowShelfDesign> processing4;
    filters::RampedFilter<ButterworthLowShelfDesign> holder4;
    for (auto _ : state) {
        designBand(processing1, holder1, 5000.0, 0.0);
        designBand(processing4, holder4, 120.0, 0.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Design);

// The Butterworth band's per-sample recursion and nothing else: band 1's
// default stage, its state in locals, one buffer in place. The latency of
// this loop is the floor for any chain of bands on one buffer.
__attribute__((noinline)) void boundRecursion(float* samples, int count, const filters::SosStage& stage,
                                              filters::ChannelState& channel)
{
    ButterworthSection kernel = restingOf(stage, channel);
    for (int i = 0; i < count; ++i) samples[i] = kernel.stepSample(samples[i]);
    channel.sections[0] = filters::SectionState{kernel.memory.w1, kernel.memory.w2};
    channel.bias = kernel.memory.bias;
}

void BM_Bound(benchmark::State& state)
{
    filters::PlainFilter<ButterworthHighShelfDesign> processing;
    filters::RampedFilter<ButterworthHighShelfDesign> holder;
    designBand(processing, holder, 5000.0, 0.0);
    const filters::SosStage stage = processing.core().chain.stages[0];
    filters::SectionState section{};
    filters::ChannelState channel{filters::kInitialAlternatingBias, &section, 1};
    std::vector<float> samples = noise(static_cast<std::size_t>(state.range(0)), 4);
    for (auto _ : state) {
        boundRecursion(samples.data(), static_cast<int>(samples.size()), stage, channel);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Bound)->Arg(1024);

}  // namespace

}  // namespace quorbel::bench
