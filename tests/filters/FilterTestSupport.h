#pragma once
// Helpers shared by the filter library's tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filters/ButterworthDesigns.h"
#include "filters/Complex.h"
#include "filters/DesignedFilter.h"
#include "filters/PlainFilter.h"
#include "filters/RampedFilter.h"

namespace quorbel::filters::testing {

// Half a unit in the 12th significant digit of `expected`: the accuracy of a
// value quoted "rounded to 12 digits".
inline double twelveDigitTolerance(double expected) {
    if (expected == 0.0) {
        return 5e-13;
    }
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::fabs(expected))));
    return 5e-12 * magnitude * (1.0 + 1e-9);
}

#define EXPECT_TWELVE_DIGITS(actual, expected)                                                          \
    EXPECT_NEAR((actual), (expected), ::quorbel::filters::testing::twelveDigitTolerance(expected)) \
        << #actual

// Uniform noise in [-1, 1), reproducible from the seed.
inline std::vector<double> noise(std::size_t count, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    std::vector<double> samples(count);
    for (double& s : samples) {
        s = spread(engine);
    }
    return samples;
}

// The four designs, for tests that run over all of them.
struct DesignKind {
    const char* name;
    FilterShape shape;
    bool shelf;
    std::function<std::unique_ptr<DesignedFilter>()> makePlain;
    std::function<std::unique_ptr<DesignedFilter>()> makeRamped;
};

template <class Design>
DesignKind designKind(const char* name, FilterShape shape, bool shelf) {
    return {name, shape, shelf, [] { return std::make_unique<PlainFilter<Design>>(); },
            [] { return std::make_unique<RampedFilter<Design>>(); }};
}

inline const std::vector<DesignKind>& designKinds() {
    static const std::vector<DesignKind> kinds{
        designKind<ButterworthLowPassDesign>("low pass", FilterShape::LowPass, false),
        designKind<ButterworthHighPassDesign>("high pass", FilterShape::HighPass, false),
        designKind<ButterworthLowShelfDesign>("low shelf", FilterShape::LowShelf, true),
        designKind<ButterworthHighShelfDesign>("high shelf", FilterShape::HighShelf, true),
    };
    return kinds;
}

inline void runDouble(DesignedFilter& filter, std::vector<double>& samples) {
    double* channels[] = {samples.data()};
    filter.filterBlock(static_cast<int>(samples.size()), channels);
}

inline void runFloat(DesignedFilter& filter, std::vector<float>& samples) {
    float* channels[] = {samples.data()};
    filter.filterBlock(static_cast<int>(samples.size()), channels);
}

// The impulse response measured through filterBlock: the output for a unit
// impulse minus the output for silence, each from a freshly made filter, so
// that the alternating bias (the same sequence in both runs) cancels.
inline std::vector<double> measuredImpulseResponse(const std::function<std::unique_ptr<DesignedFilter>()>& make,
                                                   std::size_t length) {
    std::vector<double> impulse(length, 0.0);
    impulse[0] = 1.0;
    std::vector<double> silence(length, 0.0);
    auto a = make();
    auto b = make();
    runDouble(*a, impulse);
    runDouble(*b, silence);
    for (std::size_t i = 0; i < length; ++i) {
        impulse[i] -= silence[i];
    }
    return impulse;
}

// sum h[n] e^(-j 2 pi f n)
inline Complex dft(const std::vector<double>& h, double normalisedFrequency) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n) {
        const double angle = -2.0 * 3.14159265358979323846 * normalisedFrequency * static_cast<double>(n);
        re += h[n] * std::cos(angle);
        im += h[n] * std::sin(angle);
    }
    return {re, im};
}

inline ParamVector params(double sampleRateHz, double order, double cutoffHz, double gainDb = 0.0) {
    return ParamVector{sampleRateHz, order, cutoffHz, gainDb, 0.0, 0.0, 0.0, 0.0};
}

}  // namespace quorbel::filters::testing
