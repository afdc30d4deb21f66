#pragma once

#include <cstdint>
#include <limits>

namespace quorbel::filters {

// Truncation toward zero to a 32-bit signed integer. NaN and values whose
// truncation falls outside the 32-bit range give the lowest value,
// -2147483648, as the processor's own conversion does, instead of the
// undefined behaviour of a plain cast.
constexpr std::int32_t truncateToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<std::int32_t>(value);
    }
    return std::numeric_limits<std::int32_t>::min();
}

}  // namespace quorbel::filters
