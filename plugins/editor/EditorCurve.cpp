/*
 * Samples the settings' response at one point per column edge of the plot.
 */
#include "plugins/editor/EditorCurve.h"

#include <algorithm>
#include <cmath>

namespace quorbel::plugins::editor {

tool::BandResponses editorCurve(const EditorValues& values, double sampleRate, const PlotGeometry& plot,
                                double pointsPerPixel)
{
    // A width below one point still gives one column, hence two points.
    const double columns = std::ceil(std::max(1.0, plot.area().width * pointsPerPixel));
    return tool::bandResponses(values.effectBlock(), sampleRate, static_cast<std::size_t>(columns) + 1);
}

}  // namespace quorbel::plugins::editor
