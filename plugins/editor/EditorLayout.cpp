/*
 * Computes each rectangle of the editor from the window's size alone and finds which control lies
 * under a point. The header and the meter are placed first, the band strip is measured up from the
 * bottom edge, and the plot takes what remains between them. Drawing and hit testing read the same
 * rectangles, so a control is pressed where it is drawn. Nothing is kept between calls.
 */
#include "plugins/editor/EditorLayout.h"

#include <algorithm>

namespace quorbel::plugins::editor {

namespace {

constexpr double kPad = 10.0;
constexpr double kHeaderHeight = 28.0;
constexpr double kMeterWidth = 78.0;
constexpr double kStripHeight = 84.0;
constexpr double kGap = 8.0;
// Room for the dB labels left of the plot and the Hz labels under it.
constexpr double kDbLabelWidth = 38.0;
constexpr double kHzLabelHeight = 20.0;

// Works inwards from both edges of the frame: the on button is fixed to the right and the title
// takes the rest of its row. The shape button keeps its zero size for a band without a shape, and
// contains() is false for such a rectangle.
BandPanel panelIn(Rect frame, int band)
{
    BandPanel panel;
    panel.frame = frame;
    const double inner = frame.width - 16.0;
    const double x = frame.x + 8.0;
    panel.onButton = {frame.right() - 8.0 - 44.0, frame.y + 6.0, 44.0, 22.0};
    panel.title = {x, frame.y + 6.0, panel.onButton.x - x - 4.0, 22.0};
    const double row = frame.y + 32.0;
    // 42 % of the inner width, up to 84 pixels, leaves room for the shape button: a 187.5 pixel
    // panel gives 171.5 * 0.42, about 72.
    panel.channelButton = {x, row, std::min(84.0, inner * 0.42), 22.0};
    if (hasShape(band)) {
        const double shapeX = panel.channelButton.right() + 6.0;
        panel.shapeButton = {shapeX, row, frame.right() - 8.0 - shapeX, 22.0};
    }
    panel.values = {x, frame.y + 58.0, inner, frame.bottom() - 4.0 - (frame.y + 58.0)};
    return panel;
}

}  // namespace

EditorLayout layoutFor(double width, double height)
{
    // Below the minimum the sizes stop shrinking, as heights and widths found by subtraction could
    // otherwise turn negative.
    width = std::max(width, kMinimumWidth);
    height = std::max(height, kMinimumHeight);
    EditorLayout layout;
    layout.header = {kPad, kPad, width - 2.0 * kPad, kHeaderHeight};
    layout.bypassButton = {layout.header.right() - 84.0, layout.header.y + 2.0, 84.0, kHeaderHeight - 4.0};
    layout.rangeButton = {layout.bypassButton.x - 8.0 - 84.0, layout.bypassButton.y, 84.0, kHeaderHeight - 4.0};

    const double top = layout.header.bottom() + kGap;
    layout.meter = {width - kPad - kMeterWidth, top, kMeterWidth, height - kPad - top};
    layout.clipLight = {layout.meter.x + 6.0, layout.meter.y + 4.0, layout.meter.width - 12.0, 20.0};
    const double barsTop = layout.clipLight.bottom() + 10.0;
    const double barsBottom = layout.meter.bottom() - 42.0;
    const double barWidth = 14.0;
    layout.meterBars[0] = {layout.meter.x + 8.0, barsTop, barWidth, barsBottom - barsTop};
    layout.meterBars[1] = {layout.meterBars[0].right() + 4.0, barsTop, barWidth, barsBottom - barsTop};
    layout.meterScale = {layout.meterBars[1].right() + 4.0, barsTop, layout.meter.right() - layout.meterBars[1].right() - 6.0,
                         barsBottom - barsTop};

    const double left = kPad;
    const double right = layout.meter.x - kGap;
    const double stripTop = height - kPad - kStripHeight;
    // Three gaps lie between four panels: at 880 wide the strip runs from 10 to 784, so each panel
    // is (774 - 24) / 4 = 187.5 wide.
    const double panelWidth = (right - left - (kBandCount - 1) * kGap) / kBandCount;
    for (int band = 1; band <= kBandCount; ++band) {
        const Rect frame{left + (band - 1) * (panelWidth + kGap), stripTop, panelWidth, kStripHeight};
        layout.bands[static_cast<std::size_t>(band - 1)] = panelIn(frame, band);
    }
    layout.plot = {left + kDbLabelWidth, top, right - left - kDbLabelWidth - 6.0,
                   stripTop - kGap - kHzLabelHeight - top};
    return layout;
}

ControlHit controlAt(const EditorLayout& layout, Point p)
{
    if (layout.rangeButton.contains(p.x, p.y)) return {ControlType::Range, 0};
    if (layout.bypassButton.contains(p.x, p.y)) return {ControlType::Bypass, 0};
    // The whole meter panel clears the clip light, not just the light itself.
    if (layout.meter.contains(p.x, p.y)) return {ControlType::Clip, 0};
    for (int band = 1; band <= kBandCount; ++band) {
        const BandPanel& panel = layout.bands[static_cast<std::size_t>(band - 1)];
        if (panel.onButton.contains(p.x, p.y)) return {ControlType::BandOn, band};
        if (panel.channelButton.contains(p.x, p.y)) return {ControlType::BandChannel, band};
        if (panel.shapeButton.contains(p.x, p.y)) return {ControlType::BandShape, band};
    }
    return {};
}

double nextRange(double rangeDb)
{
    for (std::size_t i = 0; i < kRangesDb.size(); ++i) {
        // The exact comparison holds because the ranges are whole numbers copied from this table.
        // The last wraps round, 48 to 12, and a value not in the table gives 24.
        if (kRangesDb[i] == rangeDb) return kRangesDb[(i + 1) % kRangesDb.size()];
    }
    return kRangesDb[1];
}

}  // namespace quorbel::plugins::editor
