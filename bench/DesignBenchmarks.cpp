// One Butterworth design on its own, per shape, on the direct order-2 path
// the library takes and on the general pipeline it gives the same bits as:
// the cutoff moving as automation moves it (the shelf's gain held, so its
// prototype keeps its roots), and for the shelves the gain moving too (the
// prototype refilled every time). Time per design. Then the effect's own
// design step per kind, for a band that keeps its designer (a Butterworth
// band's cores keep the prototype's roots) and for one that starts afresh
// each time, as the studio's curve designs.

#include <benchmark/benchmark.h>

#include <string>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/ButterworthBand.h"
#include "filters/DesignCore.h"

namespace quorbel::bench {

namespace {

using PassCore = filters::DesignCore<filters::ButterworthPrototype>;
using ShelfCore = filters::DesignCore<filters::ButterworthShelfPrototype>;

constexpr double kSampleRate = 48000.0;
constexpr double kCutoffsHz[8] = {120.0, 151.0, 190.0, 240.0, 302.0, 380.0, 479.0, 603.0};
constexpr double kGainsDb[8] = {-6.0, -4.5, -3.0, -1.5, 0.0, 1.5, 3.0, 4.5};

template <class Core>
using Setup = void (*)(Core& core, double cutoffHz, double gainDb);

template <class Core>
void designs(benchmark::State& state, Setup<Core> setup, bool gainMoves)
{
    Core core;
    unsigned i = 0;
    for (auto _ : state) {
        setup(core, kCutoffsHz[i & 7u], gainMoves ? kGainsDb[i & 7u] : -6.0);
        benchmark::ClobberMemory();
        ++i;
    }
}

template <class Core>
void add(const std::string& name, Setup<Core> setup, bool gainMoves = false)
{
    benchmark::RegisterBenchmark(name.c_str(), [setup, gainMoves](benchmark::State& state) {
        designs<Core>(state, setup, gainMoves);
    });
}

const bool registered = [] {
    add<PassCore>("BM_DesignCore/LowPass/direct",
                  [](PassCore& c, double f, double) { c.setupLowPass(2, kSampleRate, f); });
    add<PassCore>("BM_DesignCore/LowPass/general",
                  [](PassCore& c, double f, double) { c.setupLowPassGeneral(2, kSampleRate, f); });
    add<PassCore>("BM_DesignCore/HighPass/direct",
                  [](PassCore& c, double f, double) { c.setupHighPass(2, kSampleRate, f); });
    add<PassCore>("BM_DesignCore/HighPass/general",
                  [](PassCore& c, double f, double) { c.setupHighPassGeneral(2, kSampleRate, f); });
    for (const bool gainMoves : {false, true}) {
        const std::string suffix = gainMoves ? "/gain" : "";
        add<ShelfCore>("BM_DesignCore/LowShelf/direct" + suffix,
                       [](ShelfCore& c, double f, double g) { c.setupLowShelf(2, kSampleRate, f, g); }, gainMoves);
        add<ShelfCore>("BM_DesignCore/LowShelf/general" + suffix,
                       [](ShelfCore& c, double f, double g) { c.setupLowShelfGeneral(2, kSampleRate, f, g); },
                       gainMoves);
        add<ShelfCore>("BM_DesignCore/HighShelf/direct" + suffix,
                       [](ShelfCore& c, double f, double g) { c.setupHighShelf(2, kSampleRate, f, g); }, gainMoves);
        add<ShelfCore>("BM_DesignCore/HighShelf/general" + suffix,
                       [](ShelfCore& c, double f, double g) { c.setupHighShelfGeneral(2, kSampleRate, f, g); },
                       gainMoves);
    }
    const auto bandDesigns = [](const std::string& name, auto design) {
        benchmark::RegisterBenchmark(name.c_str(), [design](benchmark::State& state) {
            unsigned i = 0;
            for (auto _ : state) {
                const BandSettings settings{1, 0, static_cast<float>(kGainsDb[i & 7u]),
                                            static_cast<float>(kCutoffsHz[i & 7u]), 3, 1.0f};
                design(settings);
                benchmark::ClobberMemory();
                ++i;
            }
        });
    };
    static ButterworthBand kept;
    bandDesigns("BM_BandDesign/Butterworth/kept",
                [](const BandSettings& s) { benchmark::DoNotOptimize(kept.design(s, kSampleRate)); });
    bandDesigns("BM_BandDesign/Butterworth/afresh",
                [](const BandSettings& s) { benchmark::DoNotOptimize(designButterworthBand(s, kSampleRate)); });
    bandDesigns("BM_BandDesign/Peaking",
                [](const BandSettings& s) { benchmark::DoNotOptimize(designPeakingBand(s, kSampleRate)); });
    return true;
}();

}  // namespace

}  // namespace quorbel::bench
