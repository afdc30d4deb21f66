// The effect's Execute as the engine calls it, one block per iteration. Each
// iteration first refills the host buffer with the same input, as the engine
// hands the effect fresh audio (BM_Refill is that copy alone); items are frames,
// so every figure reads as time per stereo frame.

#include <benchmark/benchmark.h>

#include "bench/BenchSession.h"

namespace quorbel::bench {

namespace {

constexpr unsigned kNoiseSeed = 6;

// A stereo block of `frames` frames of noise in both channels.
HostBlock noiseInput(benchmark::State& state, float amplitude = 1.0f)
{
    const auto frames = static_cast<AkUInt16>(state.range(0));
    return HostBlock::noise(2, frames, frames, kNoiseSeed, amplitude);
}

void runBlocks(benchmark::State& state, BenchSession& session, const HostBlock& input)
{
    HostBlock block = input;
    for (auto _ : state) {
        block = input;
        session.execute(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * input.validFrames());
}

// Default settings: every band on, all four on the side signal.
void BM_ExecuteDefault(benchmark::State& state)
{
    BenchSession session;
    runBlocks(state, session, noiseInput(state));
}
BENCHMARK(BM_ExecuteDefault)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

void BM_ExecuteSplit(benchmark::State& state)
{
    BenchSession session;
    applySplitSettings(session);
    runBlocks(state, session, noiseInput(state));
}
BENCHMARK(BM_ExecuteSplit)->Arg(1024);

// One SetParam before every block, so every block releases and rebuilds all
// four band objects and designs both Butterworth bands.
void BM_ExecuteRebuild(benchmark::State& state)
{
    BenchSession session;
    const HostBlock input = noiseInput(state);
    HostBlock block = input;
    for (auto _ : state) {
        session.set(8, 0.0f);  // band 2's gain, unchanged: the mark alone rebuilds
        block = input;
        session.execute(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * input.validFrames());
}
BENCHMARK(BM_ExecuteRebuild)->Arg(1024);

// The split settings after one block of loud noise: from then on silence.
// Band 3 sees true silence (band 2 gets band 1's bias), so its float history
// decays into the subnormal range within a few blocks and stays there, in a
// limit cycle around 1e-44; band 4 widens those subnormal floats to double.
// The figure is that steady state.
void BM_ExecuteSilenceTail(benchmark::State& state)
{
    BenchSession session;
    applySplitSettings(session);
    HostBlock loud = noiseInput(state, 1000.0f);
    session.execute(loud);
    const auto frames = static_cast<AkUInt16>(state.range(0));
    runBlocks(state, session, HostBlock(2, frames, frames));
}
BENCHMARK(BM_ExecuteSilenceTail)->Arg(1024);

// The refill alone, to read the figures above without it.
void BM_Refill(benchmark::State& state)
{
    const HostBlock input = noiseInput(state);
    HostBlock block = input;
    for (auto _ : state) {
        block = input;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * input.validFrames());
}
BENCHMARK(BM_Refill)->Arg(1024);

}  // namespace

}  // namespace quorbel::bench
