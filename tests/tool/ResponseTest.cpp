// quorbel response against closed-form magnitudes of single bands.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace quorbel::tooltest {
namespace {

// Curves are read from the CSV that the response command prints and compared point by point with
// magnitudes worked out here in double. measure() runs the tool with the four bands off before the
// caller's settings, so a curve shows only what a test turned on, and parseCsv() splits the text
// into columns. peakingDb() and butterworthDb() give the expected level at the very frequencies
// the tool chose, while expectFlat() checks the channel that should stay untouched. The SVG test
// looks for labels in the drawing instead and, if a converter is present, renders it.
constexpr double kPi = 3.14159265358979323846;

// The three vectors run in parallel: index i in each of them belongs to the same CSV row.
struct Curves {
    std::vector<double> frequencyHz;
    std::vector<double> midDb;
    std::vector<double> sideDb;
};

Curves parseCsv(const std::string& csv)
{
    Curves curves;
    std::istringstream lines(csv);
    std::string line;
    // The header is taken off before the loop, since it would not scan as three numbers.
    std::getline(lines, line);
    EXPECT_EQ(line, "frequency_hz,mid_db,side_db");
    while (std::getline(lines, line)) {
        double f = 0;
        double mid = 0;
        double side = 0;
        // EXPECT is used because the ASSERT macros need a function that returns void. A row that
        // does not scan is still added, with 0 for the numbers not read, so the vectors keep equal
        // lengths.
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &mid, &side), 3) << line;
        curves.frequencyHz.push_back(f);
        curves.midDb.push_back(mid);
        curves.sideDb.push_back(side);
    }
    return curves;
}

// Every band off, then the given --set arguments.
Curves measure(const std::vector<std::string>& sets, int rate)
{
    std::vector<std::string> arguments{"response", "--rate", std::to_string(rate)};
    for (const char* band : {"band1Enabled=off", "band2Enabled=off", "band3Enabled=off", "band4Enabled=off"}) {
        arguments.insert(arguments.end(), {"--set", band});
    }
    // The caller's settings must come last: band2Enabled=on has to override the band2Enabled=off
    // already in the list.
    for (const std::string& set : sets) arguments.insert(arguments.end(), {"--set", set});
    const ToolResult run = runQuorbel(arguments);
    EXPECT_EQ(run.exitCode, 0) << commandLine(arguments) << "\n" << run.err;
    return parseCsv(run.out);
}

// |H| of the cookbook peaking biquad, evaluated in double on the unit circle.
double peakingDb(double gainDb, double centreHz, double q, double rate, double hz)
{
    // Dividing by 40 gives the square root of the amplitude gain, because it is used twice, in the
    // numerator and in the denominator. For 6 dB it is about 1.413, and its square, about 1.995,
    // is the gain at the centre, where the function returns gainDb.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * centreHz / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double b0 = 1.0 + alpha * a, b1 = -2.0 * std::cos(w0), b2 = 1.0 - alpha * a;
    const double a0 = 1.0 + alpha / a, a1 = -2.0 * std::cos(w0), a2 = 1.0 - alpha / a;
    const double w = 2.0 * kPi * hz / rate;
    // Evaluates c0 + c1/z + c2/z^2 at z = e^(jw). The negative powers of z give the sines their
    // minus sign.
    const auto magnitude = [w](double c0, double c1, double c2) {
        const double re = c0 + c1 * std::cos(w) + c2 * std::cos(2.0 * w);
        const double im = -c1 * std::sin(w) - c2 * std::sin(2.0 * w);
        return std::hypot(re, im);
    };
    return 20.0 * std::log10(magnitude(b0, b1, b2) / magnitude(a0, a1, a2));
}

// Second-order Butterworth through the bilinear transform with the cutoff
// prewarped: |H|^2 = 1 / (1 + r^4), r = tan(w/2) / tan(wc/2) for the low
// pass and its reciprocal for the high pass.
double butterworthDb(bool highPass, double cutoffHz, double rate, double hz)
{
    // At the cutoff r is 1 and the result is -10 log10(2), about -3.01 dB. At r = 2 the low pass
    // is at about -12.3 dB and the high pass, with r turned into 0.5, at about -0.26 dB.
    double r = std::tan(kPi * hz / rate) / std::tan(kPi * cutoffHz / rate);
    if (highPass) r = 1.0 / r;
    return -10.0 * std::log10(1.0 + std::pow(r, 4.0));
}

// Only the largest deviation is checked, so a curve that is off gives one failure and not one for
// each point.
void expectFlat(const std::vector<double>& db, double tolerance, const std::string& what)
{
    double worst = 0.0;
    for (const double v : db) worst = std::max(worst, std::fabs(v));
    EXPECT_LE(worst, tolerance) << what;
}

TEST(Response, PeakingBandOnMidMatchesTheCookbookMagnitude)
{
    struct Case {
        double gainDb, centreHz, q;
        int rate;
    };
    // The section computes in single precision, which moves its response off
    // the closed form by rounding: about 5e-5 dB in these cases, more for
    // centres far below the sample rate, where the poles crowd z = 1.
    const Case cases[] = {{6.0, 1000.0, 1.0, 48000}, {-9.0, 3000.0, 2.5, 44100}, {12.0, 2000.0, 0.7, 96000}};
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.gainDb << " dB at " << c.centreHz << " Hz, Q " << c.q << ", " << c.rate << " Hz";
        // std::to_string writes six decimals, so 0.7 is passed as 0.700000. The case values need
        // no more than one.
        const Curves curves = measure({"band2Enabled=on", "band2Channel=mid", "band2GainDb=" + std::to_string(c.gainDb),
                                       "band2FrequencyHz=" + std::to_string(c.centreHz), "band2Q=" + std::to_string(c.q)},
                                      c.rate);
        // Besides checking the resolution, this keeps the loop below from passing on an empty
        // curve.
        ASSERT_GE(curves.frequencyHz.size(), 512u) << name.str();
        for (std::size_t i = 0; i < curves.frequencyHz.size(); ++i) {
            const double f = curves.frequencyHz[i];
            // ASSERT ends the test at the first point out of tolerance, where EXPECT could report
            // hundreds of points for one wrong curve.
            ASSERT_NEAR(curves.midDb[i], peakingDb(c.gainDb, c.centreHz, c.q, c.rate, f), 0.001)
                << name.str() << ", at " << f << " Hz";
        }
        // Band 2 works on mid alone here, so side must stay at 0 dB.
        expectFlat(curves.sideDb, 1e-5, name.str() + ": side");
    }
}

TEST(Response, ButterworthBandOnSideMatchesTheBilinearMagnitude)
{
    struct Case {
        const char* type;
        bool highPass;
        double cutoffHz;
        int rate;
        // The digit is joined into the setting names. Only bands 1 and 4 fit, as bands 2 and 3
        // have no Type setting.
        const char* band;  // "1" or "4"
    };
    const Case cases[] = {
        {"lowpass", false, 2000.0, 48000, "1"},
        {"highpass", true, 300.0, 44100, "4"},
        {"lowpass", false, 150.0, 96000, "4"},
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.type << " band " << c.band << " at " << c.cutoffHz << " Hz, " << c.rate << " Hz";
        const std::string band = std::string("band") + c.band;
        // No Q is passed, and the closed form takes none either: it describes the Butterworth
        // shape by its cutoff alone.
        const Curves curves = measure({band + "Enabled=on", band + "Channel=side", band + "Type=" + c.type,
                                       band + "FrequencyHz=" + std::to_string(c.cutoffHz)},
                                      c.rate);
        for (std::size_t i = 0; i < curves.frequencyHz.size(); ++i) {
            const double f = curves.frequencyHz[i];
            const double expected = butterworthDb(c.highPass, c.cutoffHz, c.rate, f);
            if (expected < -100.0) continue;  // the zero at Nyquist or DC
            // 0.001 dB, or 1e-6 in amplitude deep in the stop band, where the
            // float output's rounding is all that is left.
            const double amplitudeError = std::fabs(std::pow(10.0, curves.sideDb[i] / 20.0) -
                                                    std::pow(10.0, expected / 20.0));
            // A point passes if it meets either bound. Near 0 dB an amplitude error of 1e-6 is
            // only about 0.00001 dB, so the 0.001 dB bound decides. Below about -41 dB the
            // amplitude bound is the wider one: at -100 dB, where the amplitude is 1e-5, it allows
            // nearly 1 dB.
            if (amplitudeError <= 1e-6) continue;
            ASSERT_NEAR(curves.sideDb[i], expected, 0.001) << name.str() << ", at " << f << " Hz";
        }
        expectFlat(curves.midDb, 1e-5, name.str() + ": mid");
    }
}

TEST(Response, EveryBandOffReadsZeroDb)
{
    for (const int rate : {44100, 48000, 192000}) {
        const Curves curves = measure({}, rate);
        // The mid/side round trip rounds 2k^2 to 0.99999994: -2.2e-7 dB.
        expectFlat(curves.midDb, 1e-6, "mid at " + std::to_string(rate) + " Hz");
        expectFlat(curves.sideDb, 1e-6, "side at " + std::to_string(rate) + " Hz");
    }
}

TEST(Response, FrequenciesAreLogSpacedFromTenHertzToNyquist)
{
    // At a rate of 44100 Hz, Nyquist is the 22050 Hz expected of the last point.
    const Curves curves = measure({}, 44100);
    ASSERT_GE(curves.frequencyHz.size(), 512u);
    EXPECT_NEAR(curves.frequencyHz.front(), 10.0, 1e-6);
    EXPECT_NEAR(curves.frequencyHz.back(), 22050.0, 1e-6);
    // Logarithmic spacing means a constant ratio between neighbours, so the first pair sets the
    // value for the rest. From 10 to 22050 Hz, 512 points would give a ratio of about 1.0152.
    const double ratio = curves.frequencyHz[1] / curves.frequencyHz[0];
    for (std::size_t i = 1; i < curves.frequencyHz.size(); ++i) {
        EXPECT_NEAR(curves.frequencyHz[i] / curves.frequencyHz[i - 1], ratio, 1e-6) << "point " << i;
    }
}

TEST(Response, SvgShowsBothCurvesTheBandsAndTheSettings)
{
    ScratchFolder folder;
    // One run writes both files, so the SVG and the CSV come from the same settings.
    const ToolResult run = runQuorbel({"response", "--set", "band2Channel=mid", "--set", "band2GainDb=6", "--set",
                                       "band3Enabled=off", "--svg", folder.file("r.svg"), "--csv",
                                       folder.file("r.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string svg = readText(folder.file("r.svg"));
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("Mid (L+R)"), std::string::npos);
    EXPECT_NE(svg.find("Side (L&#8722;R)"), std::string::npos);
    // Only channel and gain were set for band 2, so 1000 Hz and Q 1 have to come from the
    // defaults, as do all the values shown for band 4.
    EXPECT_NE(svg.find("Band 2: peak on mid, 1000 Hz, +6.0 dB, Q 1"), std::string::npos);
    EXPECT_NE(svg.find("Band 3: off"), std::string::npos);
    EXPECT_NE(svg.find("Band 4: low shelf on side, 120 Hz, +0.0 dB"), std::string::npos);
    EXPECT_EQ(readText(folder.file("r.csv")).rfind("frequency_hz,mid_db,side_db\n", 0), 0u);

    const std::string converter = QUORBEL_RSVG_CONVERT;
    // CMake leaves a value ending in NOTFOUND when it cannot find a program. The skip comes after
    // the text checks, so those run with or without the converter.
    if (converter.empty() || converter.find("NOTFOUND") != std::string::npos) GTEST_SKIP() << "no rsvg-convert";
    const std::string command = converter + " " + folder.file("r.svg") + " -o " + folder.file("r.png");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The size bound catches a converter that reports success but leaves an empty or nearly empty
    // picture.
    EXPECT_GT(readText(folder.file("r.png")).size(), 1000u);
}

}  // namespace
}  // namespace quorbel::tooltest
