#pragma once
// Every complex quotient of the filter library goes through complexDivide.
// Inline: both design paths divide with it, and a quotient's operands are
// often constants the compiler can carry into it.

#include <cmath>
#include <limits>

#include "filters/Complex.h"

namespace quorbel::filters {

// Smith's scaled division with fixed answers for special denominators:
// a NaN part gives (NaN, NaN); a zero denominator divides each part of the
// numerator by the zero real part; a vanishing or NaN scaled denominator
// gives (NaN, NaN). Never fails.
inline Complex complexDivide(Complex numerator, Complex denominator) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double a = numerator.real();
    const double b = numerator.imag();
    const double c = denominator.real();
    const double d = denominator.imag();

    if (std::isnan(c) || std::isnan(d)) {
        return {kNaN, kNaN};
    }
    if (std::fabs(d) >= std::fabs(c)) {
        if (d == 0.0) {
            return {a / c, b / c};
        }
        const double r = c / d;
        const double q = r * c + d;
        if (std::isnan(q) || q == 0.0) {
            return {kNaN, kNaN};
        }
        // One reciprocal, then two products: the quotient's last bits depend on it.
        const double t = 1.0 / q;
        return {(a * r + b) * t, (b * r - a) * t};
    }
    const double r = d / c;
    const double q = r * d + c;
    if (std::isnan(q) || q == 0.0) {
        return {kNaN, kNaN};
    }
    const double t = 1.0 / q;
    return {(b * r + a) * t, (b - a * r) * t};
}

}  // namespace quorbel::filters
