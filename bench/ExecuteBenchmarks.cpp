// The effect's Execute as the engine calls it, one block per iteration. Each
// iteration first refills the host buffer with the same input, as the engine
// hands the effect fresh audio (BM_Refill is that copy alone); items are frames,
// so every figure reads as time per stereo frame.

#include <benchmark/benchmark.h>

#include "bench/BenchSession.h"

namespace quorbel::bench {

namespace {

constexpr unsigned kNoiseSeed = 6;

// The host buffer and the input it is refilled from before every block, both
// stereo blocks of state.range(0) frames. The buffer is made first, so that it
// lies below its input in memory, as it always has in these benchmarks:
// glibc's memcpy copies 8 KB here several times slower when the destination
// lies just above the source.
struct Refill {
    HostBlock block;
    HostBlock input;

    void operator()() { block = input; }
};

// Silence, unless the input is given noise.
Refill refill(benchmark::State& state)
{
    const auto frames = static_cast<AkUInt16>(state.range(0));
    return Refill{HostBlock(2, frames, frames), HostBlock(2, frames, frames)};
}

// Uniform noise in [-amplitude, amplitude) in both channels.
Refill noiseRefill(benchmark::State& state, float amplitude = 1.0f)
{
    Refill blocks = refill(state);
    const AkUInt16 frames = blocks.input.maxFrames();
    blocks.input = HostBlock::noise(2, frames, frames, kNoiseSeed, amplitude);  // into the input's own samples
    return blocks;
}

void runBlocks(benchmark::State& state, BenchSession& session, Refill& blocks)
{
    for (auto _ : state) {
        blocks();
        session.execute(blocks.block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blocks.input.validFrames());
}

// Blocks of noise through the effect with `settings` applied (none: the
// defaults).
void runOnNoise(benchmark::State& state, void (*settings)(BenchSession&))
{
    BenchSession session;
    if (settings != nullptr) settings(session);
    Refill blocks = noiseRefill(state);
    runBlocks(state, session, blocks);
}

// Bands 1 and 4 off, the peaking bands alone on the side signal.
void applyPeakingOnly(BenchSession& session) { session.apply({{0, 0}, {16, 0}, {8, 6}, {13, -6}}); }

// Default settings: every band on, all four on the side signal.
void BM_ExecuteDefault(benchmark::State& state) { runOnNoise(state, nullptr); }
BENCHMARK(BM_ExecuteDefault)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

void BM_ExecuteSplit(benchmark::State& state) { runOnNoise(state, &applySplitSettings); }
BENCHMARK(BM_ExecuteSplit)->Arg(64)->Arg(256)->Arg(1024);

void BM_ExecutePeaking(benchmark::State& state) { runOnNoise(state, &applyPeakingOnly); }
BENCHMARK(BM_ExecutePeaking)->Arg(1024);

// Settings that move before every block, as a game drives them: both
// Butterworth bands' cutoffs and both peaking bands' gains, each on a slow
// sawtooth over 512 blocks. Every block redesigns the four bands in place.
// The Butterworth and Peaking variants move only those two bands: the
// difference from BM_ExecuteDefault at the same size, halved, is what a
// redesign costs one band.
enum MovingBands : unsigned { kButterworthBands = 1, kPeakingBands = 2 };

void runAutomated(benchmark::State& state, unsigned moving)
{
    BenchSession session;
    Refill blocks = noiseRefill(state);
    constexpr int kSteps = 512;
    int step = 0;
    for (auto _ : state) {
        const float phase = static_cast<float>(step) / kSteps;
        step = (step + 1) % kSteps;
        if (moving & kButterworthBands) {
            session.set(3, 2000.0f + 6000.0f * phase);  // band 1 cutoff
            session.set(19, 60.0f + 540.0f * phase);    // band 4 cutoff
        }
        if (moving & kPeakingBands) {
            session.set(8, -6.0f + 12.0f * phase);  // band 2 gain
            session.set(13, 6.0f - 12.0f * phase);  // band 3 gain
        }
        blocks();
        session.execute(blocks.block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blocks.input.validFrames());
}

void BM_ExecuteAutomated(benchmark::State& state) { runAutomated(state, kButterworthBands | kPeakingBands); }
BENCHMARK(BM_ExecuteAutomated)->Arg(64)->Arg(256)->Arg(1024);

void BM_ExecuteAutomatedButterworth(benchmark::State& state) { runAutomated(state, kButterworthBands); }
BENCHMARK(BM_ExecuteAutomatedButterworth)->Arg(64);

void BM_ExecuteAutomatedPeaking(benchmark::State& state) { runAutomated(state, kPeakingBands); }
BENCHMARK(BM_ExecuteAutomatedPeaking)->Arg(64);

// Both Butterworth bands change shape before every block (high shelf and low
// pass by turns for band 1, low shelf and high pass for band 4), so every
// block releases both bands' filter objects, obtains new ones and designs
// them: the most a change can cost.
void BM_ExecuteRebuild(benchmark::State& state)
{
    BenchSession session;
    Refill blocks = noiseRefill(state);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        session.set(4, flip ? 0.0f : 1.0f);
        session.set(20, flip ? 2.0f : 3.0f);
        blocks();
        session.execute(blocks.block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blocks.input.validFrames());
}
BENCHMARK(BM_ExecuteRebuild)->Arg(1024);

// One block of loud noise, then silence, the figure being the steady state
// of the tail; beside each, the same routing on noise (BM_ExecuteDefault,
// BM_ExecuteSplit, BM_ExecutePeaking). A peaking band that sees true silence,
// with no Butterworth band and its bias ahead of it on its signal (band 3 in
// the split settings, both in the peaking ones), lets its float history decay
// towards the subnormal range; flushed to zero, the tail costs what noise
// does.
void BM_ExecuteSilenceTail(benchmark::State& state, void (*settings)(BenchSession&))
{
    BenchSession session;
    if (settings != nullptr) settings(session);
    Refill loud = noiseRefill(state, 1000.0f);
    session.execute(loud.input);
    Refill blocks = refill(state);
    runBlocks(state, session, blocks);
}
BENCHMARK_CAPTURE(BM_ExecuteSilenceTail, default, nullptr)->Arg(1024);
BENCHMARK_CAPTURE(BM_ExecuteSilenceTail, split, &applySplitSettings)->Arg(1024);
BENCHMARK_CAPTURE(BM_ExecuteSilenceTail, peaking, &applyPeakingOnly)->Arg(1024);

// The refill alone, to read the figures above without it.
void BM_Refill(benchmark::State& state)
{
    Refill blocks = noiseRefill(state);
    for (auto _ : state) {
        blocks();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blocks.input.validFrames());
}
BENCHMARK(BM_Refill)->Arg(1024);

}  // namespace

}  // namespace quorbel::bench
