#pragma once
// The measured curves as CSV: a header frequency_hz,mid_db,side_db and one
// row per frequency.

#include <string>

#include "toolkit/ResponseMeasurement.h"

namespace quorbel::tool {

std::string responseCsv(const ResponseCurves& curves);

}  // namespace quorbel::tool
