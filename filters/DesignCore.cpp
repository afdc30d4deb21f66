/*
 * Limits the order and cutoff before a setup designs with them.
 */
#include "filters/DesignCore.h"

namespace quorbel::filters {

int orderWithinCapacity(int order) {
    if (order < kMinOrder) {
        return kMinOrder;
    }
    return order > kMaxOrder ? kMaxOrder : order;
}

double boundedNormalisedCutoff(double cutoffHz, double sampleRateHz) {
    const double fc = cutoffHz / sampleRateHz;
    // 22040 Hz at 11025 Hz gives about 1.999 and returns 0.499.
    return fc > kMaxNormalisedCutoff ? kMaxNormalisedCutoff : fc;
}

}  // namespace quorbel::filters
