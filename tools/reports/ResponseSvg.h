#pragma once
// The measured curves as an SVG plot: log frequency from 10 Hz to the Nyquist
// frequency, a dB grid, the mid and side curves with a legend, a marker at
// each enabled band's frequency, and the settings in a caption.

#include <string>
#include <vector>

#include "toolkit/BandSummary.h"
#include "toolkit/ResponseMeasurement.h"

namespace quorbel::tool {

std::string responseSvg(const ResponseCurves& curves, const std::vector<BandSummary>& bands,
                        const std::string& title);

}  // namespace quorbel::tool
