#pragma once
// Complex values of the filter library: pairs of doubles, real part first.

#include <complex>
#include <limits>

namespace quorbel::filters {

using Complex = std::complex<double>;

// The point at infinity of the s-plane: real part +inf, imaginary part 0. Its
// conjugate, with imaginary part -0, is the same point.
inline constexpr Complex kPointAtInfinity{std::numeric_limits<double>::infinity(), 0.0};

// The ordinary product (ac - bd) + i(ad + bc), written out so that no
// library-specific recovery of infinite operands changes the result.
inline Complex complexMultiply(Complex x, Complex y) {
    return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// Negates the imaginary part: 0 becomes -0.
inline Complex complexConjugate(Complex x) { return {x.real(), -x.imag()}; }

}  // namespace quorbel::filters
