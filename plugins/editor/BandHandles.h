#pragma once
// Where each band's handle sits on the plot, and which handle a point aims
// at: the handle stands at the band's frequency and, where its gain shapes
// the curve, its gain (a low or high pass on the 0 dB line), held inside
// the plot so that a band set beyond it can still be reached.

#include <array>

#include "plugins/editor/EditorBands.h"
#include "plugins/editor/PlotGeometry.h"

namespace quorbel::plugins::editor {

struct Point {
    double x = 0.0, y = 0.0;
};

// The radius, in logical pixels, within which a press takes a handle: more
// than the ring drawn, so that it is easy to aim at.
inline constexpr double kHandleReach = 15.0;
inline constexpr double kHandleRadius = 10.0;

Point handlePosition(const EditorValues& values, int band, const PlotGeometry& plot);
std::array<Point, kBandCount> handlePositions(const EditorValues& values, const PlotGeometry& plot);

// The band (1 to 4) whose handle is nearest `point` within kHandleReach, or
// 0 for none. Of handles at the same distance the higher band wins: it is
// drawn on top.
int handleAt(const std::array<Point, kBandCount>& handles, Point point);

}  // namespace quorbel::plugins::editor
