/*
 * Turns breakpoint lists into values at a given time and checks that a list can be used that way.
 * automationProblem() comes first, since valueAt() searches by bisection and relies on times that
 * never go back. AutomationPlayer then asks each lane for its value before a block and keeps the
 * bits last sent, so unchanged values are skipped.
 */
#include "hostkit/SettingAutomation.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace quorbel::hostkit {

SettingAutomation::SettingAutomation(AkPluginParamID id, AutomationShape shape, std::vector<AutomationPoint> points)
    : id_(id), shape_(shape), points_(std::move(points))
{
}

SettingAutomation settingAutomation(AkPluginParamID id, bool floatSetting, std::vector<AutomationPoint> points)
{
    return SettingAutomation(id, floatSetting ? AutomationShape::Linear : AutomationShape::Step, std::move(points));
}

float SettingAutomation::valueAt(double timeSeconds) const
{
    // Also keeps front() below from being called on an empty vector.
    if (points_.empty()) return 0.0f;
    // The last breakpoint at or before t; before the first, the first.
    const auto after = std::upper_bound(points_.begin(), points_.end(), timeSeconds,
                                        [](double t, const AutomationPoint& p) { return t < p.timeSeconds; });
    if (after == points_.begin()) return points_.front().value;
    // With times 0, 1, 1, 2 and t = 1, `after` is the point at 2 and `from` the second point at 1.
    const AutomationPoint& from = *(after - 1);
    if (after == points_.end() || shape_ == AutomationShape::Step) return from.value;

    const AutomationPoint& to = *after;
    if (!std::isfinite(from.value) || !std::isfinite(to.value)) return from.value;
    // to.timeSeconds > t >= from.timeSeconds here, so the span is positive.
    const double fraction = (timeSeconds - from.timeSeconds) / (to.timeSeconds - from.timeSeconds);
    // In double, the difference between two large floats of opposite sign cannot overflow.
    const double start = from.value;
    const double end = to.value;
    return static_cast<float>(start + (end - start) * fraction);
}

std::string automationProblem(const std::vector<AutomationPoint>& points)
{
    if (points.empty()) return "no breakpoints";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double t = points[i].timeSeconds;
        std::ostringstream text;
        // 17 digits tell any two doubles apart; with the default 6, 1.0000001 would print as 1.
        text.precision(17);
        text << t;
        // Tested first because NaN compares false and would pass both checks below.
        if (!std::isfinite(t)) return "time " + text.str() + " is not a finite number of seconds";
        if (t < 0.0) return "time " + text.str() + " is before the start";
        if (i > 0 && t < points[i - 1].timeSeconds) {
            std::ostringstream before;
            before.precision(17);
            before << points[i - 1].timeSeconds;
            return "time " + text.str() + " comes after " + before.str() + "; times must not go back";
        }
    }
    return {};
}

// lanes_ is declared first and so initialized first; the sizes come from it, not from the
// moved-from argument.
AutomationPlayer::AutomationPlayer(std::vector<SettingAutomation> lanes)
    : lanes_(std::move(lanes)), lastBits_(lanes_.size(), 0u), sent_(lanes_.size(), false)
{
}

// lastBits_ can stay stale, as beforeBlock() consults it only where sent_ is true.
void AutomationPlayer::restart() { std::fill(sent_.begin(), sent_.end(), false); }

}  // namespace quorbel::hostkit
