#pragma once
// Every complex quotient of the filter library goes through complexDivide.

#include "filters/Complex.h"

namespace quorbel::filters {

// Smith's scaled division with fixed answers for special denominators:
// a NaN part gives (NaN, NaN); a zero denominator divides each part of the
// numerator by the zero real part; a vanishing or NaN scaled denominator
// gives (NaN, NaN). Never fails.
Complex complexDivide(Complex numerator, Complex denominator);

}  // namespace quorbel::filters
