#pragma once
// What the plug-in tests share: renders by the tool, bit-for-bit comparison,
// and the settings and automation both the tool and a host take.

#include <string>
#include <vector>

#include "hostkit/SettingAutomation.h"
#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::plugintest {

// `quorbel render IN OUT ARGS...`, read back; fails the test if the tool fails.
tooltest::Audio renderWithTool(const tooltest::ScratchFolder& folder, const tooltest::Audio& input,
                               const std::vector<std::string>& arguments);

// Empty when every sample of both has the same bits, else where they first differ.
std::string firstDifference(const tooltest::Audio& expected, const tooltest::Audio& actual);

// A float as text that reads back as the same float through a double.
std::string exactText(float value);

const ParamInfo& param(const std::string& name);

// One setting, as a host sets it and as the tool's --set takes it.
struct Setting {
    const char* name;
    float value;
};
std::vector<std::string> setArguments(const std::vector<Setting>& settings);

// One automated setting, as --automate takes it and as a host plays it.
struct Lane {
    const char* name;
    std::vector<hostkit::AutomationPoint> points;
};
std::vector<std::string> automateArguments(const std::vector<Lane>& lanes);
hostkit::AutomationPlayer player(const std::vector<Lane>& lanes);

}  // namespace quorbel::plugintest
