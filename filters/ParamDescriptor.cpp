#include "filters/ParamDescriptor.h"

#include <cmath>
#include <limits>

namespace quorbel::filters {

namespace {

// 1 / ln 1.5: the base-1.5 logarithm as one natural logarithm and one product.
double logBase15(double value) { return std::log(value) * 2.4663034623764317; }

// Bounds of the doubles that convert to a 64-bit signed integer.
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

}  // namespace

namespace {

// The logarithmic mapping at controls 0 and 1 with its two logarithms taken
// once: the operations of two calls of logNativeFromControl, which take both
// logarithms each.
ClampBounds logClampBounds(const ParamDescriptor& descriptor) {
    const double low = logBase15(descriptor.minimum);
    const double span = logBase15(descriptor.maximum) - low;
    return {std::pow(1.5, span * 0.0 + low), std::pow(1.5, span * 1.0 + low)};
}

// The logarithmic mapping's bounds are its minimum and maximum up to the
// rounding of a logarithm, a product, a sum and a power (the cutoff's lower
// bound is 10.000000000000004), far closer than this margin. A value
// strictly between the ends moved inward by it is its own clamp, without the
// two logarithms and two powers of the bounds.
constexpr double kLogInteriorMargin = 0x1.0p-20;

bool insideLogInterior(const ParamDescriptor& descriptor, double nativeValue) {
    const double low = descriptor.minimum;
    const double high = descriptor.maximum;
    return low > 0.0 && high < std::numeric_limits<double>::infinity() &&
           nativeValue > low * (1.0 + kLogInteriorMargin) && nativeValue < high * (1.0 - kLogInteriorMargin);
}

}  // namespace

double ParamDescriptor::clampToRange(double nativeValue) const {
    if (nativeFromControl == logNativeFromControl && insideLogInterior(*this, nativeValue)) {
        return nativeValue;
    }
    return clampBetween(nativeValue, clampBounds());
}

ClampBounds ParamDescriptor::clampBounds() const {
    if (nativeFromControl == logNativeFromControl) {
        return logClampBounds(*this);
    }
    return {nativeFromControl(*this, 0.0), nativeFromControl(*this, 1.0)};
}

double ParamDescriptor::clampBetween(double nativeValue, ClampBounds bounds) {
    // NaN fails this comparison and so reaches the last return; testing for below the lower bound
    // first would let it through.
    if (nativeValue >= bounds.lowest) {
        return bounds.highest < nativeValue ? bounds.highest : nativeValue;
    }
    return bounds.lowest;
}

double linearControlFromNative(const ParamDescriptor& descriptor, double nativeValue) {
    // Needs maximum to differ from minimum, since their difference is the divisor.
    return (nativeValue - descriptor.minimum) / (descriptor.maximum - descriptor.minimum);
}

double linearNativeFromControl(const ParamDescriptor& descriptor, double control) {
    return (descriptor.maximum - descriptor.minimum) * control + descriptor.minimum;
}

double roundedNativeFromControl(const ParamDescriptor& descriptor, double control) {
    // With the range 1 to 2, control 0.49 sums to 1.99 and floors to 1, while 0.5 sums to 2.0 and
    // gives 2.
    const double sum = ((descriptor.maximum - descriptor.minimum) * control + descriptor.minimum) + 0.5;
    // The upper test is strict because 2^63 itself does not fit; the negated form also catches
    // NaN.
    if (!(sum >= kInt64Low && sum < kInt64High)) {
        return sum;
    }
    return std::floor(sum);
}

double logControlFromNative(const ParamDescriptor& descriptor, double nativeValue) {
    const double low = logBase15(descriptor.minimum);
    return (logBase15(nativeValue) - low) / (logBase15(descriptor.maximum) - low);
}

double logNativeFromControl(const ParamDescriptor& descriptor, double control) {
    const double low = logBase15(descriptor.minimum);
    // Equal control steps multiply the value by equal ratios: for 10 to 22040, control 0.5 gives
    // the geometric mean, about 469.5. Both limits must be positive.
    return std::pow(1.5, (logBase15(descriptor.maximum) - low) * control + low);
}

}  // namespace quorbel::filters
