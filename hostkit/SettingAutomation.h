#pragma once
// One setting moved over time by breakpoints, the way `quorbel render
// --automate` and the studio's automation audition move it, and the rule for
// which values a host sends before each block.
//
// A breakpoint is a time in seconds from the start of the audio and the
// 32-bit float a host sends through SetParam. Float settings move linearly
// between breakpoints (computed in double, rounded to float once); int and
// bool settings step, each value held until the next breakpoint. Before the
// first breakpoint the first value holds, after the last the last one.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/AkTypes.h"

namespace quorbel::hostkit {

struct AutomationPoint {
    double timeSeconds = 0.0;
    float value = 0.0f;
};

enum class AutomationShape {
    Linear,  // float settings
    Step,    // int and bool settings
};

class SettingAutomation {
public:
    // `points` must pass automationProblem(); the parsers check it first.
    SettingAutomation(AkPluginParamID id, AutomationShape shape, std::vector<AutomationPoint> points);

    AkPluginParamID id() const { return id_; }
    AutomationShape shape() const { return shape_; }
    const std::vector<AutomationPoint>& points() const { return points_; }

    // The value at `timeSeconds`. With several breakpoints at one time the
    // last of them counts from that time on. A linear segment with a
    // non-finite end holds its first value up to the next breakpoint: there
    // is no line between a number and infinity or NaN.
    float valueAt(double timeSeconds) const;

private:
    AkPluginParamID id_;
    AutomationShape shape_;
    std::vector<AutomationPoint> points_;
};

// The automation of a setting with the shape its kind of value moves in: a
// float setting linearly, an int or a bool setting in steps.
SettingAutomation settingAutomation(AkPluginParamID id, bool floatSetting, std::vector<AutomationPoint> points);

// Empty when the breakpoints can drive a setting: at least one, every time
// finite, at least 0 and not below the one before. Otherwise what is wrong,
// in words for a message ("time -1 is before the start").
std::string automationProblem(const std::vector<AutomationPoint>& points);

// Which automated values a host sends before a block: each setting's value at
// the block's first frame (t = frame / sampleRate, in double), sent only when
// its bits differ from the value last sent for it. The first block always
// sends.
class AutomationPlayer {
public:
    AutomationPlayer() = default;
    explicit AutomationPlayer(std::vector<SettingAutomation> lanes);

    const std::vector<SettingAutomation>& lanes() const { return lanes_; }
    bool empty() const { return lanes_.empty(); }

    // Calls send(id, value) for each setting to send before the block that
    // starts at `frame`, in the order the lanes were given.
    template <class Send>
    void beforeBlock(std::int64_t frame, double sampleRate, Send&& send)
    {
        const double t = static_cast<double>(frame) / sampleRate;
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            const float value = lanes_[i].valueAt(t);
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            if (sent_[i] && lastBits_[i] == bits) continue;
            sent_[i] = true;
            lastBits_[i] = bits;
            send(lanes_[i].id(), value);
        }
    }

    // Forget what was sent: the next block sends every setting again.
    void restart();

private:
    std::vector<SettingAutomation> lanes_;
    std::vector<std::uint32_t> lastBits_;
    std::vector<bool> sent_;
};

}  // namespace quorbel::hostkit
