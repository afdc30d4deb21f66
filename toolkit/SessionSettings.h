#pragma once
// The settings a host hands the parameter object: an optional stored block
// for Init, then single changes through SetParam, in order, and settings
// that move over time, sent before the blocks.

#include <optional>
#include <string>
#include <vector>

#include "hostkit/SettingAutomation.h"
#include "toolkit/PresetCodec.h"

namespace quorbel::tool {

struct ParamChange {
    const ParamInfo* param = nullptr;
    float value = 0.0f;  // exactly what SetParam receives
};

struct SessionSettings {
    std::optional<ParamBlock> initBlock;  // none: Init without a block, the plug-in's defaults
    std::vector<ParamChange> changes;
    std::vector<hostkit::SettingAutomation> automation;  // one lane per setting, in the order given

    // What the parameter object holds after Init and every SetParam, before
    // any automation.
    ParamBlock effectiveBlock() const;
};

// The automation of `param` by these breakpoints, in the shape its type
// moves in (hostkit::settingAutomation).
hostkit::SettingAutomation automationOf(const ParamInfo& param, std::vector<hostkit::AutomationPoint> points);

// One --set argument, NAME=VALUE. Throws a usage ToolError naming the setting.
ParamChange parseSetArgument(const std::string& argument);

}  // namespace quorbel::tool
