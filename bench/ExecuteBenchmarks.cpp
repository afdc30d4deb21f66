// The effect's Execute as the engine calls it, one block per iteration. Each
// iteration first refills the host buffer with the same input, as the engine
// hands the effect fresh audio (BM_Refill is that copy alone); items are frames,
// so every figure reads as time per stereo frame.

#include <benchmark/benchmark.h>

#include "bench/BenchEffect.h"
#include "bench/StereoBlock.h"

namespace quorbel::bench {

namespace {

constexpr unsigned kNoiseSeed = 6;

void runBlocks(benchmark::State& state, BenchEffect& effect, StereoBlock& block)
{
    for (auto _ : state) {
        block.refill();
        effect.execute(block.buffer());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames());
}

// Default settings: every band on, all four on the side signal.
void BM_ExecuteDefault(benchmark::State& state)
{
    BenchEffect effect;
    StereoBlock block(static_cast<AkUInt16>(state.range(0)));
    block.setNoiseInput(kNoiseSeed);
    runBlocks(state, effect, block);
}
BENCHMARK(BM_ExecuteDefault)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

void BM_ExecuteSplit(benchmark::State& state)
{
    BenchEffect effect;
    applySplitSettings(effect);
    StereoBlock block(static_cast<AkUInt16>(state.range(0)));
    block.setNoiseInput(kNoiseSeed);
    runBlocks(state, effect, block);
}
BENCHMARK(BM_ExecuteSplit)->Arg(1024);

// One SetParam before every block, so every block releases and rebuilds all
// four band objects and designs both Butterworth bands.
void BM_ExecuteRebuild(benchmark::State& state)
{
    BenchEffect effect;
    StereoBlock block(static_cast<AkUInt16>(state.range(0)));
    block.setNoiseInput(kNoiseSeed);
    for (auto _ : state) {
        effect.set(8, 0.0f);  // band 2's gain, unchanged: the mark alone rebuilds
        block.refill();
        effect.execute(block.buffer());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames());
}
BENCHMARK(BM_ExecuteRebuild)->Arg(1024);

// The split settings after one block of loud noise: from then on silence.
// Band 3 sees true silence (band 2 gets band 1's bias), so its float history
// decays into the subnormal range within a few blocks and stays there, in a
// limit cycle around 1e-44; band 4 widens those subnormal floats to double.
// The figure is that steady state.
void BM_ExecuteSilenceTail(benchmark::State& state)
{
    BenchEffect effect;
    applySplitSettings(effect);
    StereoBlock block(static_cast<AkUInt16>(state.range(0)));
    block.setNoiseInput(kNoiseSeed, 1000.0f);
    effect.execute(block.buffer());
    block.setSilentInput();
    runBlocks(state, effect, block);
}
BENCHMARK(BM_ExecuteSilenceTail)->Arg(1024);

// The refill alone, to read the figures above without it.
void BM_Refill(benchmark::State& state)
{
    StereoBlock block(static_cast<AkUInt16>(state.range(0)));
    block.setNoiseInput(kNoiseSeed);
    for (auto _ : state) {
        block.refill();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames());
}
BENCHMARK(BM_Refill)->Arg(1024);

}  // namespace

}  // namespace quorbel::bench
