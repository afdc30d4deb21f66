/*
 * Turns measured mid and side curves into one SVG document, built as text in a single string
 * stream. responseSvg chooses a dB axis from the curves, joins it with the Nyquist frequency in a
 * Plot and passes both to the write functions in turn. Grid, curves and band markers all get their
 * coordinates from that Plot, which is what keeps them aligned. SVG paints in document order, so
 * the order of the calls is also the stacking order. The curves must hold one dB value per
 * frequency, with the frequencies ascending and a sample rate above 20 Hz.
 */
#include "tools/reports/ResponseSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace quorbel::tool {

namespace {

// The plot area is 860 by 366 units inside the page. The margins hold text placed by fixed offsets
// from these edges: title and legend 24 above kTop, axis labels up to 40 below kBottom, the
// caption from 72 below it. kHeight has room for two caption rows.
constexpr double kWidth = 960.0;
constexpr double kHeight = 580.0;
constexpr double kLeft = 72.0;
constexpr double kRight = 932.0;
constexpr double kTop = 64.0;
constexpr double kBottom = 430.0;
// The left edge of the log axis. The decade loops in writeGrid start from their own literal 10, so
// the two have to change together.
constexpr double kLowestHz = 10.0;

// Curves, markers, legend and caption share these two colours, which is how a reader matches a
// band to its curve.
constexpr const char* kMidColour = "#1f6fb4";
constexpr const char* kSideColour = "#d9480f";
// Written into single-quoted attributes, so the family names must stay free of apostrophes.
constexpr const char* kFont = "DejaVu Sans, Helvetica, Arial, sans-serif";

// For element text, the only place it is used here. An apostrophe passes through unchanged, which
// text allows but the single-quoted attributes of this document would not.
std::string escapeXml(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Coordinates with two decimals, enough for a page of this size and short enough to keep long
// point lists compact.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// From 1000 Hz on the value is divided first, so 20000 is formatted as 20 and gets the suffix.
std::string frequencyLabel(double hz)
{
    if (hz >= 1000.0) return shortNumber(hz / 1000.0, 3) + "k";
    return shortNumber(hz, 3);
}

// The dB axis: whole multiples of the grid step around every finite value,
// at least -12..+12, the lower end at most 60 dB below the upper one (deep
// stop bands and the zero of a low pass at Nyquist are cut off there).
struct DbAxis {
    double top = 12.0;
    double bottom = -12.0;
    double step = 3.0;
};

// Works in steps of 6 dB with at least 1 dB of headroom: values from -20 to +5 dB give ceil(6/6)*6
// = 6, raised to the minimum top of 12, and floor(-21/6)*6 = -24 for the bottom.
DbAxis chooseAxis(const ResponseCurves& curves)
{
    // Start values in reverse order: if no finite value replaces them, highest stays below lowest,
    // which is the test for an empty plot further down.
    double highest = -1e300;
    double lowest = 1e300;
    for (const auto* curve : {&curves.midDb, &curves.sideDb}) {
        for (const double v : *curve) {
            // A single infinity would otherwise stretch the axis without limit, and NaN has no
            // place on it.
            if (!std::isfinite(v)) continue;
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
        }
    }
    DbAxis axis;
    if (highest < lowest) return axis;  // nothing finite to show
    // Limits the top to 66 dB, since ceil(61/6)*6 = 66, however high a curve goes.
    highest = std::min(highest, 60.0);
    axis.top = std::max(12.0, std::ceil((highest + 1.0) / 6.0) * 6.0);
    axis.bottom = std::min(-12.0, std::floor((lowest - 1.0) / 6.0) * 6.0);
    axis.bottom = std::max(axis.bottom, axis.top - 72.0);
    const double span = axis.top - axis.bottom;
    axis.step = span <= 24.0 ? 3.0 : span <= 48.0 ? 6.0 : 12.0;
    // The bottom moves down until the span is a whole number of steps, so that the last grid line
    // falls on the lower edge. From +18 to -36 the span is 54 and the step 12, which makes five
    // steps and a bottom of -42.
    axis.bottom = axis.top - std::ceil(span / axis.step) * axis.step;
    return axis;
}

// Maps Hz and dB to page units. The Nyquist frequency must be above kLowestHz, or the logarithm
// x() divides by is zero or negative.
class Plot {
public:
    Plot(double nyquistHz, DbAxis axis) : nyquist_(nyquistHz), axis_(axis) {}

    double x(double hz) const
    {
        // Equal frequency ratios get equal widths: with Nyquist at 24000 Hz, 1000 Hz lies at
        // log(100)/log(2400) = 0.592 of the width, x = 580.8. The frequency must be above zero.
        return kLeft + (kRight - kLeft) * std::log(hz / kLowestHz) / std::log(nyquist_ / kLowestHz);
    }

    // Values off the axis are pulled just outside the plot, where the clip cuts them.
    double y(double db) const
    {
        // Five percent of the span: on an axis of -12 to +12 that is 1.2 dB, so minus infinity
        // lands at y = 448.3, just below kBottom at 430. NaN is not caught by the clamp, so
        // callers sort it out first.
        const double margin = 0.05 * (axis_.top - axis_.bottom);
        const double clamped = std::clamp(db, axis_.bottom - margin, axis_.top + margin);
        return kTop + (kBottom - kTop) * (axis_.top - clamped) / (axis_.top - axis_.bottom);
    }

    const DbAxis& axis() const { return axis_; }
    double nyquist() const { return nyquist_; }

private:
    double nyquist_;
    DbAxis axis_;
};

void writeGrid(std::ostringstream& svg, const Plot& plot)
{
    svg << "<g stroke-width='1'>\n";
    // Lines at 1 to 9 times each power of ten, the power itself darker. The inner test drops those
    // past Nyquist in the last decade.
    for (double decade = 10.0; decade < plot.nyquist(); decade *= 10.0) {
        for (int m = 1; m <= 9; ++m) {
            const double hz = decade * m;
            if (hz < kLowestHz || hz > plot.nyquist()) continue;
            const char* colour = m == 1 ? "#c8c8c8" : "#ececec";
            svg << "<line x1='" << number(plot.x(hz)) << "' y1='" << kTop << "' x2='" << number(plot.x(hz))
                << "' y2='" << kBottom << "' stroke='" << colour << "'/>\n";
        }
    }
    const DbAxis& axis = plot.axis();
    // The small tolerance keeps the top line even if the repeated additions end a rounding error
    // above axis.top. The label loop below uses the same bounds, so each line gets its label.
    for (double db = axis.bottom; db <= axis.top + 1e-9; db += axis.step) {
        const char* colour = std::fabs(db) < 1e-9 ? "#8c8c8c" : "#dcdcdc";
        svg << "<line x1='" << kLeft << "' y1='" << number(plot.y(db)) << "' x2='" << kRight << "' y2='"
            << number(plot.y(db)) << "' stroke='" << colour << "'/>\n";
    }
    svg << "</g>\n";

    svg << "<g font-family='" << kFont << "' font-size='12' fill='#444'>\n";
    for (double decade = 10.0; decade < plot.nyquist(); decade *= 10.0) {
        for (const int m : {1, 2, 5}) {
            const double hz = decade * m;
            // At a 48 kHz sample rate the 20 kHz label would be centred at x = 911.9, past the
            // limit of 932 - 36 = 896, and is left out in favour of the 24 kHz one at the edge.
            if (plot.x(hz) > plot.x(plot.nyquist()) - 36) continue;  // leave room for the Nyquist label
            svg << "<text x='" << number(plot.x(hz)) << "' y='" << kBottom + 18 << "' text-anchor='middle'>"
                << frequencyLabel(hz) << "</text>\n";
        }
    }
    svg << "<text x='" << kRight << "' y='" << kBottom + 18 << "' text-anchor='middle'>"
        << frequencyLabel(plot.nyquist()) << "</text>\n";
    for (double db = axis.bottom; db <= axis.top + 1e-9; db += axis.step) {
        // The text's y is its baseline; 4 units down centres the digits on the grid line.
        svg << "<text x='" << kLeft - 8 << "' y='" << number(plot.y(db) + 4) << "' text-anchor='end'>"
            << (db > 0 ? "+" : "") << shortNumber(db, 3) << "</text>\n";
    }
    svg << "<text x='" << (kLeft + kRight) / 2 << "' y='" << kBottom + 40
        << "' text-anchor='middle' font-size='13'>Frequency (Hz)</text>\n";
    svg << "<text transform='translate(" << kLeft - 46 << " " << (kTop + kBottom) / 2
        << ") rotate(-90)' text-anchor='middle' font-size='13'>Gain (dB)</text>\n";
    svg << "</g>\n";
}

void writeCurve(std::ostringstream& svg, const Plot& plot, const ResponseCurves& curves,
                const std::vector<double>& db, const char* colour, double width)
{
    // One polyline per run of values that are not NaN; infinities are drawn
    // at the edge of the plot.
    std::string points;
    // Ends the current run. Empty runs write nothing, so a curve that starts with NaN or has
    // several in a row leaves no empty elements.
    const auto flush = [&]() {
        if (!points.empty()) {
            svg << "<polyline fill='none' stroke='" << colour
                << "' stroke-width='" << width << "' stroke-linejoin='round' points='" << points << "'/>\n";
        }
        points.clear();
    };
    for (std::size_t i = 0; i < db.size(); ++i) {
        if (std::isnan(db[i])) {
            flush();
            continue;
        }
        // Indexes the frequencies by the position in db, so both vectors need the same length.
        points += number(plot.x(curves.frequencyHz[i])) + "," + number(plot.y(db[i])) + " ";
    }
    // The last run has no NaN after it to end it.
    flush();
}

// The curve's value at `hz`, interpolated between the measured points.
double valueAt(const ResponseCurves& curves, const std::vector<double>& db, double hz)
{
    const auto& f = curves.frequencyHz;
    // A binary search, so it relies on ascending frequencies. Outside the measured range the
    // nearest end value is used, which needs at least one point.
    const auto above = std::lower_bound(f.begin(), f.end(), hz);
    if (above == f.begin()) return db.front();
    if (above == f.end()) return db.back();
    const std::size_t i = static_cast<std::size_t>(above - f.begin());
    // Interpolates over log frequency, so the result lies on the straight segment the plot shows:
    // between 0 dB at 100 Hz and 6 dB at 400 Hz, 200 Hz gives t = 0.5 and 3 dB. An infinite
    // neighbour can make the result non-finite, which the caller tests for.
    const double t = std::log(hz / f[i - 1]) / std::log(f[i] / f[i - 1]);
    return db[i - 1] + t * (db[i] - db[i - 1]);
}

void writeBandMarkers(std::ostringstream& svg, const Plot& plot, const ResponseCurves& curves,
                      const std::vector<BandSummary>& bands)
{
    // Labels of bands close in frequency go to a second or third row.
    constexpr double kLabelWidth = 20.0;
    // The right end of the last label in each row. That is enough to find a free row only because
    // the bands are visited from left to right.
    std::vector<double> rowEnds;
    std::vector<const BandSummary*> shown;
    for (const BandSummary& band : bands) {
        // Markers are drawn outside the clip group, so a band beyond the axis has to be dropped
        // here.
        if (band.enabled && std::isfinite(band.frequencyHz) && band.frequencyHz >= kLowestHz &&
            band.frequencyHz <= plot.nyquist()) {
            // Points into the caller's vector, which stays unchanged during the call.
            shown.push_back(&band);
        }
    }
    std::sort(shown.begin(), shown.end(),
              [](const BandSummary* a, const BandSummary* b) { return a->frequencyHz < b->frequencyHz; });
    for (const BandSummary* band : shown) {
        const char* colour = band->side ? kSideColour : kMidColour;
        const double x = plot.x(band->frequencyHz);
        // Takes the first row with a gap of at least 2 units. Labels at x = 300, 310 and 325 go to
        // rows 0, 1 and 0: the second would start at 300, before 310 + 2, while the third starts
        // at 315 and fits again.
        std::size_t row = 0;
        while (row < rowEnds.size() && x - kLabelWidth / 2 < rowEnds[row] + 2) ++row;
        if (row == rowEnds.size()) rowEnds.push_back(0.0);
        rowEnds[row] = x + kLabelWidth / 2;
        const double labelTop = kTop + 4 + 21.0 * static_cast<double>(row);

        svg << "<line x1='" << number(x) << "' y1='" << labelTop + 18 << "' x2='" << number(x) << "' y2='"
            << kBottom << "' stroke='" << colour << "' stroke-width='1.2' stroke-dasharray='5 4' opacity='0.7'/>\n";
        const double value = valueAt(curves, band->side ? curves.sideDb : curves.midDb, band->frequencyHz);
        // A response cut off by the axis gets no circle, as there is no visible point of the curve
        // to put it on; its line and label remain.
        if (std::isfinite(value) && value >= plot.axis().bottom && value <= plot.axis().top) {
            svg << "<circle cx='" << number(x) << "' cy='" << number(plot.y(value)) << "' r='4.5' fill='white' stroke='"
                << colour << "' stroke-width='2'/>\n";
        }
        svg << "<g font-family='" << kFont << "' font-size='12' font-weight='bold'>"
            << "<rect x='" << number(x - kLabelWidth / 2) << "' y='" << labelTop << "' width='" << kLabelWidth
            << "' height='18' rx='4' fill='" << colour << "'/>"
            << "<text x='" << number(x) << "' y='" << labelTop + 13 << "' text-anchor='middle' fill='white'>"
            << band->number << "</text></g>\n";
    }
}

// On the title's line, right-aligned, clear of the curves and the band markers.
void writeLegend(std::ostringstream& svg)
{
    // The same baseline as the title, which starts at the left edge; a long title would run into
    // the legend.
    const double y = kTop - 24;
    const double mid = kRight - 250;
    const double side = kRight - 120;
    svg << "<g font-family='" << kFont << "' font-size='13' fill='#222'>\n"
        << "<line x1='" << mid << "' y1='" << y - 4 << "' x2='" << mid + 28 << "' y2='" << y - 4 << "' stroke='"
        << kMidColour << "' stroke-width='3'/>\n"
        << "<text x='" << mid + 34 << "' y='" << y << "'>Mid (L+R)</text>\n"
        << "<line x1='" << side << "' y1='" << y - 4 << "' x2='" << side + 28 << "' y2='" << y - 4
        << "' stroke='" << kSideColour << "' stroke-width='3'/>\n"
        << "<text x='" << side + 34 << "' y='" << y << "'>Side (L&#8722;R)</text>\n"
        << "</g>\n";
}

void writeCaption(std::ostringstream& svg, const ResponseCurves& curves, const std::vector<BandSummary>& bands)
{
    const double top = kBottom + 72;
    svg << "<g font-family='" << kFont << "' font-size='13' fill='#222'>\n";
    // Rounds up, so the left column takes the odd band: five bands give three rows, three on the
    // left and two on the right. With no bands the loop does not run and the modulo by zero is
    // never reached.
    const std::size_t rows = (bands.size() + 1) / 2;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const double x = i < rows ? kLeft : (kLeft + kRight) / 2;
        const double y = top + 22.0 * static_cast<double>(i % rows);
        const char* colour = !bands[i].enabled ? "#999" : bands[i].side ? kSideColour : kMidColour;
        svg << "<text x='" << x << "' y='" << y << "' fill='" << colour << "'>" << escapeXml(describeBand(bands[i]))
            << "</text>\n";
    }
    std::string note = "Sample rate " + shortNumber(curves.sampleRate, 7) + " Hz; impulse response of " +
                       std::to_string(curves.impulseLength) + " samples; 0 dB is the signal with every band off.";
    if (!curves.decayed) note += " The response had not died away at that length.";
    // Follows the last caption row, wherever that is: with two rows the baseline is 502 + 44 + 12
    // = 558 on a page 580 high.
    svg << "<text x='" << kLeft << "' y='" << top + 22.0 * static_cast<double>(rows) + 12 << "' font-size='12' fill='#666'>" << escapeXml(note)
        << "</text>\n";
    svg << "</g>\n";
}

}  // namespace

std::string responseSvg(const ResponseCurves& curves, const std::vector<BandSummary>& bands, const std::string& title)
{
    const Plot plot(curves.sampleRate / 2.0, chooseAxis(curves));
    // The caption has two columns; a row past the second makes the page taller.
    const std::size_t rows = (bands.size() + 1) / 2;
    // Adds the same 22 units per row that writeCaption advances, with the same row count; if the
    // two differ, the note below the bands can fall off the page.
    const double height = kHeight + 22.0 * static_cast<double>(rows > 2 ? rows - 2 : 0);
    std::ostringstream svg;
    svg << "<?xml version='1.0' encoding='UTF-8'?>\n"
        << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kWidth << "' height='" << height
        << "' viewBox='0 0 " << kWidth << " " << height << "'>\n"
        << "<title>" << escapeXml(title) << "</title>\n"
        << "<defs><clipPath id='plot'><rect x='" << kLeft << "' y='" << kTop << "' width='" << kRight - kLeft
        << "' height='" << kBottom - kTop << "'/></clipPath></defs>\n"
        << "<rect width='100%' height='100%' fill='white'/>\n"
        << "<text x='" << kLeft << "' y='" << kTop - 24 << "' font-family='" << kFont
        << "' font-size='18' font-weight='bold' fill='#222'>" << escapeXml(title) << "</text>\n";
    writeGrid(svg, plot);
    svg << "<g clip-path='url(#plot)'>\n";
    // Side wider and underneath: where the curves coincide both stay visible.
    writeCurve(svg, plot, curves, curves.sideDb, kSideColour, 3.2);
    // At 2.0 over 3.2 units, 0.6 of the side colour shows along each edge of the mid line.
    writeCurve(svg, plot, curves, curves.midDb, kMidColour, 2.0);
    svg << "</g>\n";
    // Outside the clip group and after the curves, so that labels and circles are whole and on
    // top.
    writeBandMarkers(svg, plot, curves, bands);
    svg << "<rect x='" << kLeft << "' y='" << kTop << "' width='" << kRight - kLeft << "' height='"
        << kBottom - kTop << "' fill='none' stroke='#888'/>\n";
    writeLegend(svg);
    writeCaption(svg, curves, bands);
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace quorbel::tool
