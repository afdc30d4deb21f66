/*
 * Turns each band's frequency and gain into a point inside the plot, and a pointer position back
 * into a band. Bands count from 1 while the array counts from 0, so handlePositions() and
 * handleAt() both use index band - 1.
 */
#include "plugins/editor/BandHandles.h"

#include <algorithm>
#include <cmath>

namespace quorbel::plugins::editor {

Point handlePosition(const EditorValues& values, int band, const PlotGeometry& plot)
{
    const Rect& area = plot.area();
    const double hz = values.value(band, ControlKind::Frequency);
    const double gain = values.value(band, ControlKind::Gain);
    // A frequency that is not finite or not above kLowestHz goes to the left edge without being
    // put through the plot's scale.
    const double x = std::isfinite(hz) && hz > kLowestHz ? plot.xOfHz(hz) : area.x;
    const double y = values.gainActs(band) && std::isfinite(gain) ? plot.yOfDb(gain) : plot.yOfDb(0.0);
    return {std::clamp(x, area.x, area.right()), std::clamp(y, area.y, area.bottom())};
}

std::array<Point, kBandCount> handlePositions(const EditorValues& values, const PlotGeometry& plot)
{
    std::array<Point, kBandCount> out;
    for (int band = 1; band <= kBandCount; ++band) out[static_cast<std::size_t>(band - 1)] = handlePosition(values, band, plot);
    return out;
}

int handleAt(const std::array<Point, kBandCount>& handles, Point point)
{
    int found = 0;
    // Starting at the reach makes it the limit for the first match; after a handle 9 pixels away,
    // one at 12 no longer counts.
    double nearest = kHandleReach;
    for (int band = 1; band <= kBandCount; ++band) {
        const Point& h = handles[static_cast<std::size_t>(band - 1)];
        const double distance = std::hypot(point.x - h.x, point.y - h.y);
        if (distance <= nearest) {
            nearest = distance;
            found = band;
        }
    }
    return found;
}

}  // namespace quorbel::plugins::editor
