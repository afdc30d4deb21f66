#pragma once
// What the parameter object stores for a value the host sends through
// SetParam, which is always a 32-bit float, by the setting's type. The
// plug-in stores with these; the host tool uses them to know what the
// plug-in then holds.

#include <cmath>

#include "filters/TruncateToInt32.h"
#include "host/AkTypes.h"

namespace quorbel {

// Off (0) for 0, -0 and NaN; on (1) for every other value, the infinities included.
inline AkUInt8 flagFromHostValue(float x) { return (x != 0.0f && !std::isnan(x)) ? 1 : 0; }

// Truncated toward zero; NaN and values whose truncation leaves the int32
// range give -2147483648. Widening to double is exact.
constexpr AkInt32 intFromHostValue(float x) { return filters::truncateToInt32(static_cast<double>(x)); }

}  // namespace quorbel
