/*
 * Turns --set arguments into parameter changes, applies such changes to a block, and builds
 * automation lanes from breakpoints.
 */
#include "toolkit/SessionSettings.h"

#include <utility>

#include "toolkit/MessageText.h"
#include "toolkit/SettingValue.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

ParamBlock SessionSettings::effectiveBlock() const
{
    ParamBlock block = initBlock ? *initBlock : defaultParamBlock();
    // Applied in list order, so when a setting is changed twice the later value stays.
    for (const ParamChange& change : changes) storeHostValue(block, *change.param, change.value);
    return block;
}

hostkit::SettingAutomation automationOf(const ParamInfo& param, std::vector<hostkit::AutomationPoint> points)
{
    return hostkit::settingAutomation(param.id, param.type == ParamType::Float, std::move(points));
}

ParamChange parseSetArgument(const std::string& argument)
{
    // Only the first '=' splits: "a=b=c" is the name "a" with the value "b=c". An empty value gets
    // past this point and is refused by parseSettingValue.
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        throw usageError("--set " + clipped(argument) + ": expected NAME=VALUE, for example band2GainDb=-3");
    }
    const std::string name = argument.substr(0, equals);
    const std::string text = argument.substr(equals + 1);
    const ParamInfo* param = findSetting(name);
    if (param == nullptr) {
        throw usageError("--set: unknown setting " + excerpt(name) + " (known: " + settingNames() + ")");
    }
    ParamChange change;
    change.param = param;
    std::string problem;
    // The parser fills `problem` only with the reason, so the setting's name is put in front here.
    if (!parseSettingValue(*param, text, change.value, problem)) throw usageError("--set " + name + ": " + problem);
    return change;
}

}  // namespace quorbel::tool
