#pragma once

#include <array>

namespace quorbel::filters {

inline constexpr int kParamVectorSize = 8;

// Native parameter values by descriptor index: 0 sample rate, 1 order (held
// as a double), 2 cutoff, 3 gain (shelves). Entries past a design's
// parameter count carry no meaning.
using ParamVector = std::array<double, kParamVectorSize>;

}  // namespace quorbel::filters
