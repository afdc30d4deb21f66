// The direct order-2 designs against the general pipeline: every value a
// design stores (prototype cache and roots, digital record and normalisation
// target, stage) bit for bit, over random settings and rates and over the
// special values. Both cores of a comparison go through the same sequence of
// setups, so the shelf prototype's cache (a NaN gain keeps the roots held)
// is compared as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/DesignCore.h"
#include "filters/ParamDescriptor.h"
#include "filters/PlainFilter.h"
#include "tests/filters/FilterTestSupport.h"

#ifndef QUORBEL_DESIGN_COMPARISONS
#define QUORBEL_DESIGN_COMPARISONS 1048576
#endif

namespace quorbel::filters {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using PassCore = DesignCore<ButterworthPrototype>;
using ShelfCore = DesignCore<ButterworthShelfPrototype>;

// Bit for bit, except that any NaN matches any NaN: the library counts NaN
// parts as equal (UnorderedEqual.h), and a NaN's sign and payload follow the
// operand order of a product, which nothing reads. +0 and -0 differ.
bool sameValue(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) {
        return std::isnan(x) && std::isnan(y);
    }
    return std::memcmp(&x, &y, sizeof x) == 0;
}

bool sameValue(Complex x, Complex y) { return sameValue(x.real(), y.real()) && sameValue(x.imag(), y.imag()); }

bool sameRecord(const RootPair& x, const RootPair& y) {
    return sameValue(x.pole1, y.pole1) && sameValue(x.pole2, y.pole2) && sameValue(x.zero1, y.zero1) &&
           sameValue(x.zero2, y.zero2);
}

bool sameStage(const SosStage& x, const SosStage& y) {
    return sameValue(x.a0, y.a0) && sameValue(x.a1, y.a1) && sameValue(x.a2, y.a2) && sameValue(x.b0, y.b0) &&
           sameValue(x.b1, y.b1) && sameValue(x.b2, y.b2);
}

bool sameLayout(const RootLayout& x, const RootLayout& y) {
    return x.rootCount == y.rootCount && x.capacity == y.capacity && sameValue(x.normalW, y.normalW) &&
           sameValue(x.normalGain, y.normalGain) && sameRecord(x.pairs[0], y.pairs[0]);
}

bool samePrototype(const ButterworthPrototype& x, const ButterworthPrototype& y) {
    return sameLayout(x, y) && x.cachedOrder == y.cachedOrder;
}

bool samePrototype(const ButterworthShelfPrototype& x, const ButterworthShelfPrototype& y) {
    return sameLayout(x, y) && x.cachedOrder == y.cachedOrder && sameValue(x.cachedGainDb, y.cachedGainDb);
}

template <class Core>
bool sameCore(const Core& x, const Core& y) {
    return x.chain.numStages == y.chain.numStages && sameStage(x.chain.stages[0], y.chain.stages[0]) &&
           sameLayout(x.digital, y.digital) && samePrototype(x.analog, y.analog);
}

std::string describe(const Complex& z) {
    std::ostringstream text;
    text.precision(17);
    text << "(" << z.real() << ", " << z.imag() << ")";
    return text.str();
}

template <class Core>
std::string describe(const Core& core) {
    const SosStage& s = core.chain.stages[0];
    const RootPair& r = core.digital.pairs[0];
    std::ostringstream text;
    text.precision(17);
    text << "stages " << core.chain.numStages << " a0 " << s.a0 << " a1 " << s.a1 << " a2 " << s.a2 << " b0 " << s.b0
         << " b1 " << s.b1 << " b2 " << s.b2 << "; roots " << core.digital.rootCount << " pole1 "
         << describe(r.pole1) << " pole2 " << describe(r.pole2) << " zero1 " << describe(r.zero1) << " zero2 "
         << describe(r.zero2) << " normalW " << core.digital.normalW << " normalGain " << core.digital.normalGain
         << "; prototype order " << core.analog.cachedOrder << " pole1 " << describe(core.analog.pairs[0].pole1);
    return text.str();
}

struct Setting {
    int order;
    double sampleRateHz;
    double cutoffHz;
    double gainDb;
};

std::string describe(const Setting& s) {
    std::ostringstream text;
    text.precision(17);
    text << "order " << s.order << ", rate " << s.sampleRateHz << " Hz, cutoff " << s.cutoffHz << " Hz, gain "
         << s.gainDb << " dB";
    return text.str();
}

// One shape: its setup on the direct path and on the general one.
struct Shape {
    const char* name;
    bool shelf;
    void (*direct)(void* core, const Setting& s);
    void (*general)(void* core, const Setting& s);
};

const Shape kShapes[] = {
    {"LowPass", false,
     [](void* c, const Setting& s) { static_cast<PassCore*>(c)->setupLowPass(s.order, s.sampleRateHz, s.cutoffHz); },
     [](void* c, const Setting& s) {
         static_cast<PassCore*>(c)->setupLowPassGeneral(s.order, s.sampleRateHz, s.cutoffHz);
     }},
    {"HighPass", false,
     [](void* c, const Setting& s) { static_cast<PassCore*>(c)->setupHighPass(s.order, s.sampleRateHz, s.cutoffHz); },
     [](void* c, const Setting& s) {
         static_cast<PassCore*>(c)->setupHighPassGeneral(s.order, s.sampleRateHz, s.cutoffHz);
     }},
    {"LowShelf", true,
     [](void* c, const Setting& s) {
         static_cast<ShelfCore*>(c)->setupLowShelf(s.order, s.sampleRateHz, s.cutoffHz, s.gainDb);
     },
     [](void* c, const Setting& s) {
         static_cast<ShelfCore*>(c)->setupLowShelfGeneral(s.order, s.sampleRateHz, s.cutoffHz, s.gainDb);
     }},
    {"HighShelf", true,
     [](void* c, const Setting& s) {
         static_cast<ShelfCore*>(c)->setupHighShelf(s.order, s.sampleRateHz, s.cutoffHz, s.gainDb);
     },
     [](void* c, const Setting& s) {
         static_cast<ShelfCore*>(c)->setupHighShelfGeneral(s.order, s.sampleRateHz, s.cutoffHz, s.gainDb);
     }},
};

// A direct core and a general one, taken through the same setups.
template <class Core>
class CorePair {
public:
    explicit CorePair(const Shape& shape) : shape_(shape) {}

    // Empty when both cores agree after the setup; else what differs.
    std::string apply(const Setting& s) {
        shape_.direct(&direct_, s);
        shape_.general(&general_, s);
        if (sameCore(direct_, general_)) {
            return {};
        }
        return std::string(shape_.name) + " at " + describe(s) + "\n  direct:  " + describe(direct_) +
               "\n  general: " + describe(general_);
    }

private:
    const Shape& shape_;
    Core direct_;
    Core general_;
};

// Compares the whole sequence on one pair of cores, and each setting on a
// fresh pair (where the prototype's cache holds nothing yet). Stops at the
// first difference and names it.
template <class Core>
std::string firstDifference(const Shape& shape, const std::vector<Setting>& settings) {
    CorePair<Core> running(shape);
    for (const Setting& s : settings) {
        std::string difference = running.apply(s);
        if (difference.empty()) {
            CorePair<Core> fresh(shape);
            difference = fresh.apply(s);
        }
        if (!difference.empty()) {
            return difference;
        }
    }
    return {};
}

std::string firstDifferenceOf(const Shape& shape, const std::vector<Setting>& settings) {
    return shape.shelf ? firstDifference<ShelfCore>(shape, settings) : firstDifference<PassCore>(shape, settings);
}

// ---------------------------------------------------------------- random settings

// Draws from the raw 64-bit engine, whose sequence the language fixes, so
// that every platform compares the same settings.
class SettingSource {
public:
    explicit SettingSource(std::uint64_t seed) : engine_(seed) {}

    // A mix of what a host can send: common and odd rates from 8 kHz to
    // 384 kHz; cutoffs from 1 Hz to past Nyquist, through the descriptor's
    // clamp edges and the bound on the normalised cutoff; gains across and
    // beyond +-24 dB; now and then an unchanged gain (the shelf's cache) or
    // another order; and the effect's own values, float settings clamped by
    // the descriptors and widened to double.
    Setting next() {
        Setting s{2, rate(), 0.0, 0.0};
        s.cutoffHz = cutoff(s.sampleRateHz);
        s.gainDb = gain();
        switch (below(16)) {
        case 0:
            s.order = static_cast<int>(below(5)) - 1;  // -1 .. 3: both paths of the setups
            break;
        case 1:
        case 2:
            s.gainDb = lastGainDb_;  // the shelf prototype keeps its roots
            break;
        case 3:
        case 4:
        case 5:
            s = effectSetting();
            break;
        default:
            break;
        }
        lastGainDb_ = s.gainDb;
        return s;
    }

private:
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    std::uint64_t below(std::uint64_t n) { return engine_() % n; }
    double logUniform(double low, double high) { return low * std::pow(high / low, unit()); }

    double rate() {
        static const double kCommon[] = {8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0,
                                         48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0};
        if (below(2) == 0) {
            return kCommon[below(std::size(kCommon))];
        }
        return below(2) == 0 ? std::floor(logUniform(8000.0, 384000.0)) : logUniform(8000.0, 384000.0);
    }

    double cutoff(double rateHz) {
        const ClampBounds bounds = frequencyDescriptor().clampBounds();
        const double bound = rateHz * kMaxNormalisedCutoff;
        switch (below(12)) {
        case 0:
            return bounds.lowest;
        case 1:
            return bounds.highest;
        case 2:
            return bound;
        case 3:
            return std::nextafter(bound, 0.0);
        case 4:
            return std::nextafter(bound, kInf);
        case 5:
            return rateHz * 0.5;
        default:
            return logUniform(1.0, rateHz * 0.75);
        }
    }

    double gain() {
        switch (below(10)) {
        case 0:
            return 0.0;
        case 1:
            return below(2) == 0 ? 24.0 : -24.0;
        default:
            return unit() * 72.0 - 36.0;
        }
    }

    Setting effectSetting() {
        static const double kHostRates[] = {11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0};
        const float frequencyHz = static_cast<float>(unit() * 30000.0);
        const float gainDb = static_cast<float>(unit() * 60.0 - 30.0);
        return {2, kHostRates[below(std::size(kHostRates))],
                ParamDescriptor::clampBetween(static_cast<double>(frequencyHz), frequencyDescriptor().clampBounds()),
                ParamDescriptor::clampBetween(static_cast<double>(gainDb), gainDescriptor().clampBounds())};
    }

    std::mt19937_64 engine_;
    double lastGainDb_ = -6.0;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class SecondOrderDesign : public ::testing::TestWithParam<Shape> {};

INSTANTIATE_TEST_SUITE_P(Shapes, SecondOrderDesign, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// QUORBEL_DESIGN_COMPARISONS settings (a million in the ordinary builds) in
// one running sequence; a fresh pair of cores for every sixteenth setting.
template <class Core>
std::string firstRandomDifference(const Shape& shape) {
    SettingSource source(0x5eed2025u);
    CorePair<Core> running(shape);
    for (long i = 0; i < QUORBEL_DESIGN_COMPARISONS; ++i) {
        const Setting s = source.next();
        std::string difference = running.apply(s);
        if (difference.empty() && i % 16 == 0) {
            CorePair<Core> fresh(shape);
            difference = fresh.apply(s);
        }
        if (!difference.empty()) {
            return "setting " + std::to_string(i) + ": " + difference;
        }
    }
    return {};
}

TEST_P(SecondOrderDesign, MatchesTheGeneralPipelineOverRandomSettings) {
    const Shape& shape = GetParam();
    EXPECT_EQ(shape.shelf ? firstRandomDifference<ShelfCore>(shape) : firstRandomDifference<PassCore>(shape), "");
}

// ---------------------------------------------------------------- special values

// Settings where the general pipeline takes its rare branches: NaN and
// infinite parts through the maps' point-at-infinity test and the divisions'
// special cases, a shelf whose roots become (NaN, NaN) or infinite, cutoffs
// of either zero and beyond the bound, rates of zero and below.
std::vector<Setting> specialSettings() {
    const double rates[] = {48000.0, 0.0, -0.0, -48000.0, kInf, kNaN, 1e-300, 5e-324};
    const double cutoffs[] = {1000.0, 0.0, -0.0, -1000.0, 5e-324, 1e-300, 1e300, kInf, -kInf, kNaN};
    const double gains[] = {-6.0, 0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 6000.0, -6000.0, 5e-324};
    const int orders[] = {2, 3, 1, 0, std::numeric_limits<int>::min()};
    std::vector<Setting> settings;
    for (const int order : orders) {
        for (const double rateHz : rates) {
            for (const double cutoffHz : cutoffs) {
                for (const double gainDb : gains) {
                    settings.push_back({order, rateHz, cutoffHz, gainDb});
                }
            }
        }
    }
    // A NaN gain right after an ordinary one, then an ordinary one again.
    for (const double gainDb : {12.0, kNaN, kNaN, -3.0, kNaN, 0.0}) {
        settings.push_back({2, 44100.0, 500.0, gainDb});
    }
    return settings;
}

TEST_P(SecondOrderDesign, MatchesTheGeneralPipelineAtSpecialValues) {
    EXPECT_EQ(firstDifferenceOf(GetParam(), specialSettings()), "");
}

// The setups' own values against the worked ones (48 kHz, 1 kHz; -6 dB for
// the low shelf, +6 dB for the high shelf): the direct path is not merely
// equal to the general one but right.
TEST(SecondOrderDesignValues, WorkedStagesAtOneKilohertzOf48) {
    PassCore lowPass;
    lowPass.setupLowPass(2, 48000.0, 1000.0);
    const SosStage& lp = lowPass.chain.stages[0];
    EXPECT_TWELVE_DIGITS(lp.a1, -1.8153410827);
    EXPECT_TWELVE_DIGITS(lp.a2, 0.831005589347);
    EXPECT_TWELVE_DIGITS(lp.b0, 0.00391612666055);
    EXPECT_TWELVE_DIGITS(lp.b1, 0.00783225332109);
    EXPECT_TWELVE_DIGITS(lp.b2, 0.00391612666055);

    PassCore highPass;
    highPass.setupHighPass(2, 48000.0, 1000.0);
    const SosStage& hp = highPass.chain.stages[0];
    EXPECT_TWELVE_DIGITS(hp.a1, -1.8153410827);
    EXPECT_TWELVE_DIGITS(hp.b0, 0.911586668013);
    EXPECT_TWELVE_DIGITS(hp.b1, -1.82317333603);
    EXPECT_EQ(highPass.digital.normalW, 3.141592653589793);

    ShelfCore lowShelf;
    lowShelf.setupLowShelf(2, 48000.0, 1000.0, -6.0);
    const SosStage& ls = lowShelf.chain.stages[0];
    EXPECT_TWELVE_DIGITS(ls.a1, -1.7808674068);
    EXPECT_TWELVE_DIGITS(ls.a2, 0.802612624183);
    EXPECT_TWELVE_DIGITS(ls.b0, 0.968464394382);
    EXPECT_TWELVE_DIGITS(ls.b1, -1.78629080282);
    EXPECT_TWELVE_DIGITS(ls.b2, 0.828724833782);

    ShelfCore highShelf;
    highShelf.setupHighShelf(2, 48000.0, 1000.0, 6.0);
    const SosStage& hs = highShelf.chain.stages[0];
    EXPECT_TWELVE_DIGITS(hs.b0, 1.9323405095);
    EXPECT_TWELVE_DIGITS(hs.b1, -3.56411872244);
    EXPECT_TWELVE_DIGITS(hs.b2, 1.65352343032);
    EXPECT_EQ(highShelf.digital.normalW, 0.0);
}

// What the effect calls: a filter object's assignParams, through its design's
// applyParams, gives the core the general pipeline gives for the same vector.
template <class Design>
void expectObjectMatchesGeneral(const char* name, void (*general)(typename Design::Core&, const ParamVector&)) {
    SettingSource source(0x0b1ec7u);
    PlainFilter<Design> filter;
    typename Design::Core reference;
    for (int i = 0; i < 4096; ++i) {
        const Setting s = source.next();
        const ParamVector p{s.sampleRateHz, static_cast<double>(s.order), s.cutoffHz, s.gainDb};
        filter.assignParams(p);
        general(reference, p);
        ASSERT_TRUE(sameCore(filter.core(), reference))
            << name << " at " << describe(s) << "\n  object:  " << describe(filter.core())
            << "\n  general: " << describe(reference);
    }
}

TEST(SecondOrderDesignValues, FilterObjectsTakeTheDirectDesignWithTheGeneralBits) {
    expectObjectMatchesGeneral<ButterworthLowPassDesign>(
        "low pass", [](PassCore& c, const ParamVector& p) { c.setupLowPassGeneral(static_cast<int>(p[1]), p[0], p[2]); });
    expectObjectMatchesGeneral<ButterworthHighPassDesign>("high pass", [](PassCore& c, const ParamVector& p) {
        c.setupHighPassGeneral(static_cast<int>(p[1]), p[0], p[2]);
    });
    expectObjectMatchesGeneral<ButterworthLowShelfDesign>("low shelf", [](ShelfCore& c, const ParamVector& p) {
        c.setupLowShelfGeneral(static_cast<int>(p[1]), p[0], p[2], p[3]);
    });
    expectObjectMatchesGeneral<ButterworthHighShelfDesign>("high shelf", [](ShelfCore& c, const ParamVector& p) {
        c.setupHighShelfGeneral(static_cast<int>(p[1]), p[0], p[2], p[3]);
    });
}

}  // namespace
}  // namespace quorbel::filters
