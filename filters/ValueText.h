#pragma once
// Display text of native parameter values, in the shape of a descriptor's
// formatValue. Classic conventions whatever the locale: a full stop as the
// decimal point, no grouping, a leading minus only.

#include <string>

namespace quorbel::filters {

struct ParamDescriptor;

// Fixed point, never an exponent: 1 digit after the point from |x| >= 10,
// 2 from |x| >= 1, 3 below (and for NaN), then " dB". The digit count is
// chosen on the unrounded value, so 9.996 gives "10.00 dB".
std::string decibelText(const ParamDescriptor& descriptor, double value);

// The value truncated toward zero to 32 bits, then " Hz".
std::string hertzText(const ParamDescriptor& descriptor, double value);

// The value truncated toward zero to 32 bits.
std::string integerText(const ParamDescriptor& descriptor, double value);

}  // namespace quorbel::filters
