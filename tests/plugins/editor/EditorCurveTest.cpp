// The editor's curves against responses worked out in closed form here: a
// bell from the textbook peaking design's transfer function, a Butterworth
// low pass from its bilinear magnitude; each band on its own signal, and
// the curve's points under the plot's columns.

#include <algorithm>
#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "plugins/editor/EditorCurve.h"

namespace quorbel::plugins::editor {
namespace {

constexpr double kRate = 48000.0;
// The plot's right edge is half the rate, 24 kHz, so a curve's last point falls on the Nyquist
// frequency.
const PlotGeometry kPlot(Rect{40.0, 30.0, 600.0, 300.0}, kRate / 2.0, 24.0);

// Only `band` on, on the mid signal.
EditorValues onlyBand(int band)
{
    EditorValues values = EditorValues::defaults();
    // Bands count from 1, so onlyBand(0) matches none of them and leaves them all off.
    for (int b = 1; b <= kBandCount; ++b) {
        values.set(b, ControlKind::Toggle, b == band ? 1.0f : 0.0f);
        values.set(b, ControlKind::Channel, 0.0f);
    }
    return values;
}

// |H| in dB of the peaking design with gain g, centre f0 and Q at f.
double bellDb(double gainDb, double f0, double q, double f)
{
    // A fortieth, not a twentieth, since a takes effect twice: at f0 the quotient comes to a times
    // a. For 9 dB, a is 1.679 and its square 2.818, which is 9 dB again.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * f0 / kRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / kRate);
    const std::complex<double> num = (1.0 + alpha * a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * a) * z1 * z1;
    const std::complex<double> den = (1.0 + alpha / a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / a) * z1 * z1;
    return 20.0 * std::log10(std::abs(num / den));
}

TEST(EditorCurve, ABellFollowsThePeakingDesignAndPeaksAtItsGain)
{
    struct Case {
        float gainDb, hz, q;
    } cases[] = {{9.0f, 1000.0f, 1.0f}, {-12.0f, 150.0f, 4.0f}, {18.0f, 8000.0f, 0.5f}};
    for (const Case& c : cases) {
        EditorValues values = onlyBand(2);
        values.set(2, ControlKind::Gain, c.gainDb);
        values.set(2, ControlKind::Frequency, c.hz);
        values.set(2, ControlKind::Q, c.q);
        // Two points per pixel put a sample close enough to the centre for the extreme to come
        // within 0.01 dB of the gain.
        const tool::BandResponses curve = editorCurve(values, kRate, kPlot, 2.0);
        // The arrays count bands from 0, so band 2 is entry 1. This is an assert because the loop
        // below means nothing if the band did not run.
        ASSERT_TRUE(curve.bands[1].runs);
        double extreme = 0.0;
        for (std::size_t i = 0; i < curve.frequencyHz.size(); ++i) {
            const double f = curve.frequencyHz[i];
            ASSERT_NEAR(curve.midDb[i], bellDb(c.gainDb, c.hz, c.q, f), 0.005) << c.hz << " Hz bell at " << f << " Hz";
            // Exactly zero: a mid band must leave the side curve untouched. With one band running,
            // its own curve is also the whole mid curve.
            EXPECT_EQ(curve.sideDb[i], 0.0);
            EXPECT_EQ(curve.bandDb[1][i], curve.midDb[i]);
            // Compared by size but kept with its sign, so the -12 dB cut is found as well as the
            // boosts.
            if (std::fabs(curve.midDb[i]) > std::fabs(extreme)) extreme = curve.midDb[i];
        }
        EXPECT_NEAR(extreme, c.gainDb, 0.01) << c.hz << " Hz";
    }
}

TEST(EditorCurve, AButterworthLowPassIsThreeDecibelsDownAtItsCutoffAndOnTheSideSignalOnlyThere)
{
    EditorValues values = onlyBand(1);
    values.set(1, ControlKind::FilterType, 0.0f);
    values.set(1, ControlKind::Frequency, 2000.0f);
    values.set(1, ControlKind::Channel, 1.0f);
    const tool::BandResponses curve = editorCurve(values, kRate, kPlot, 1.0);
    ASSERT_TRUE(curve.bands[0].runs);
    EXPECT_TRUE(curve.bands[0].side);
    const double prewarped = std::tan(M_PI * 2000.0 / kRate);
    // Stops one short of the last point, which lies at half the rate, where the tangent has its
    // pole. At the cutoff the ratio is 1 and the formula gives -10 log10(2), or -3.01 dB.
    for (std::size_t i = 0; i + 1 < curve.frequencyHz.size(); ++i) {
        // The bilinear second-order Butterworth: |H|^2 = 1 / (1 + (tan(pi f/fs) / tan(pi fc/fs))^4).
        const double ratio = std::tan(M_PI * curve.frequencyHz[i] / kRate) / prewarped;
        const double expected = -10.0 * std::log10(1.0 + std::pow(ratio, 4.0));
        // Leaves out the far end of the slope, where tiny magnitudes make large decibel
        // differences; -120 dB is reached at a ratio of 1000.
        if (expected < -120.0) continue;
        ASSERT_NEAR(curve.sideDb[i], expected, 0.01) << curve.frequencyHz[i] << " Hz";
        EXPECT_EQ(curve.midDb[i], 0.0);
    }
}

TEST(EditorCurve, PointsLieUnderThePlotsColumnsAndOffBandsDrawNothing)
{
    const EditorValues values = onlyBand(0);
    for (double perPixel : {1.0, 2.0, 4.0}) {
        const tool::BandResponses curve = editorCurve(values, kRate, kPlot, perPixel);
        // One point per column and one more for the right edge: 600 pixels at 2 per pixel give
        // 1200 columns and 1201 points.
        const std::size_t columns = static_cast<std::size_t>(kPlot.area().width * perPixel);
        ASSERT_EQ(curve.frequencyHz.size(), columns + 1);
        for (std::size_t i = 0; i < curve.frequencyHz.size(); i += 37) {
            const double x = kPlot.area().x + static_cast<double>(i) / perPixel;
            EXPECT_NEAR(kPlot.xOfHz(curve.frequencyHz[i]), x, 1e-6) << i;
            EXPECT_EQ(curve.midDb[i], 0.0);
            EXPECT_EQ(curve.sideDb[i], 0.0);
        }
        for (const auto& band : curve.bands) EXPECT_FALSE(band.runs);
    }
}

TEST(EditorCurve, ABandThePluginPassesBySaysWhy)
{
    EditorValues values = onlyBand(3);
    values.set(3, ControlKind::Q, 0.0f);
    const tool::BandResponses curve = editorCurve(values, kRate, kPlot, 1.0);
    // Switched on and running are separate: a Q of 0 keeps the band out of the curve without
    // turning its switch off, and the reason text is matched in full.
    EXPECT_TRUE(curve.bands[2].enabled);
    EXPECT_FALSE(curve.bands[2].runs);
    EXPECT_EQ(curve.bands[2].reason, "Q is not above 0");
    EXPECT_EQ(*std::max_element(curve.midDb.begin(), curve.midDb.end()), 0.0);
}

}  // namespace
}  // namespace quorbel::plugins::editor
