/*
 * Converts between plot pixels and values, each pair of methods being the other's inverse. The
 * highest frequency must lie above kLowestHz, and the area and range must not be zero, since all
 * are divided by.
 */
#include "plugins/editor/PlotGeometry.h"

#include <cmath>

namespace quorbel::plugins::editor {

PlotGeometry::PlotGeometry(Rect area, double highestHz, double rangeDb)
    : area_(area),
      highestHz_(highestHz),
      rangeDb_(rangeDb),
      logLowest_(std::log10(kLowestHz)),
      logSpan_(std::log10(highestHz) - std::log10(kLowestHz))
{
}

double PlotGeometry::xOfHz(double hz) const
{
    return area_.x + (std::log10(hz) - logLowest_) / logSpan_ * area_.width;
}

double PlotGeometry::hzAtX(double x) const
{
    return std::pow(10.0, logLowest_ + (x - area_.x) / area_.width * logSpan_);
}

double PlotGeometry::yOfDb(double db) const
{
    // With a range of 24, 0 dB gives 24 / 48, the middle.
    return area_.y + (rangeDb_ - db) / (2.0 * rangeDb_) * area_.height;
}

double PlotGeometry::dbAtY(double y) const
{
    return rangeDb_ - (y - area_.y) / area_.height * 2.0 * rangeDb_;
}

}  // namespace quorbel::plugins::editor
