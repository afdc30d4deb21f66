/*
 * Scales by the ratio of the smaller denominator part to the larger, so no square of either part
 * is formed that could overflow early.
 */
#include "filters/ComplexDivide.h"

#include <cmath>
#include <limits>

namespace quorbel::filters {

Complex complexDivide(Complex numerator, Complex denominator) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double a = numerator.real();
    const double b = numerator.imag();
    const double c = denominator.real();
    const double d = denominator.imag();

    if (std::isnan(c) || std::isnan(d)) {
        return {kNaN, kNaN};
    }
    if (std::fabs(d) >= std::fabs(c)) {
        // As |d| >= |c| here, d == 0 means c is zero too, and the divisions yield infinities or
        // NaN.
        if (d == 0.0) {
            return {a / c, b / c};
        }
        // For (1 + 2i) / 2i: r = 0, q = 2, t = 0.5, result 1 - 0.5i.
        const double r = c / d;
        const double q = r * c + d;
        // Two infinite parts make r, and so q, NaN.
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
