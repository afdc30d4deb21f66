#pragma once
// Where everything sits in the editor, in logical pixels (the window's
// pixels over its scale factor): a header with the name, the plot's range
// and the bypass; the plot; the meter on the right; a strip of four band
// panels below, each with its on/off, mid/side and, for bands 1 and 4, its
// shape. Laid out afresh for every size the window takes.

#include <array>

#include "plugins/editor/BandHandles.h"
#include "plugins/editor/EditorBands.h"
#include "plugins/editor/PlotGeometry.h"

namespace quorbel::plugins::editor {

inline constexpr double kDefaultWidth = 880.0;
inline constexpr double kDefaultHeight = 520.0;
inline constexpr double kMinimumWidth = 720.0;
inline constexpr double kMinimumHeight = 440.0;

struct BandPanel {
    Rect frame;
    Rect title;
    Rect onButton;
    Rect channelButton;
    Rect shapeButton;  // empty for the peaking bands
    Rect values;
};

struct EditorLayout {
    Rect header;
    Rect rangeButton;
    Rect bypassButton;
    Rect plot;
    Rect meter;
    Rect clipLight;
    std::array<Rect, 2> meterBars;
    Rect meterScale;
    std::array<BandPanel, kBandCount> bands;
};

EditorLayout layoutFor(double width, double height);

enum class ControlType { None, BandOn, BandChannel, BandShape, Range, Bypass, Clip };

struct ControlHit {
    ControlType type = ControlType::None;
    int band = 0;
};

ControlHit controlAt(const EditorLayout& layout, Point point);

// The plot's dB ranges, stepped through by the range button.
inline constexpr std::array<double, 3> kRangesDb{12.0, 24.0, 48.0};
double nextRange(double rangeDb);

}  // namespace quorbel::plugins::editor
