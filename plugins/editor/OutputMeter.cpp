/*
 * Places readings on the meter's scale and keeps each channel's level, held peak and clip latch.
 */
#include "plugins/editor/OutputMeter.h"

#include <algorithm>
#include <cmath>

namespace quorbel::plugins::editor {

double meterFraction(double db)
{
    // std::clamp would return a NaN as it is.
    if (std::isnan(db)) return 0.0;
    return std::clamp((db - kMeterBottomDb) / (kMeterTopDb - kMeterBottomDb), 0.0, 1.0);
}

MeterZone meterZone(double db)
{
    if (db > 0.0) return MeterZone::Over;
    if (db > -6.0) return MeterZone::Hot;
    if (db > -18.0) return MeterZone::Loud;
    return MeterZone::Safe;
}

void ChannelMeter::show(double db, double nowSeconds)
{
    if (std::isnan(db)) db = kMeterBottomDb;
    levelDb_ = db;
    if (db > 0.0) clipped_ = true;
    // An equal reading restarts the hold; after 1.5 seconds even a lower one replaces it.
    if (db >= holdDb_ || nowSeconds - holdSince_ > kPeakHoldSeconds) {
        holdDb_ = db;
        holdSince_ = nowSeconds;
    }
}

}  // namespace quorbel::plugins::editor
