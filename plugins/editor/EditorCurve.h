#pragma once
// The curves the editor draws: the response of the settings from the
// coefficients the effect runs (the design step the studio's curves use),
// at frequencies spaced as the plot's log axis spaces them, from 10 Hz to
// the Nyquist frequency, so that point i lies under the plot's column i.

#include "plugins/editor/EditorBands.h"
#include "plugins/editor/PlotGeometry.h"
#include "toolkit/BandResponse.h"

namespace quorbel::plugins::editor {

// `pointsPerPixel` points to a pixel of the plot's width, edge to edge.
tool::BandResponses editorCurve(const EditorValues& values, double sampleRate, const PlotGeometry& plot,
                                double pointsPerPixel);

}  // namespace quorbel::plugins::editor
