#pragma once
// One --automate argument, NAME=T:V[,T:V...]: a setting moved by breakpoints,
// each a time in seconds from the start of the file and a value written as
// --set writes it. Float settings move linearly between breakpoints, int and
// bool settings step.

#include <string>
#include <vector>

#include "hostkit/SettingAutomation.h"
#include "toolkit/SessionSettings.h"

namespace quorbel::tool {

// Throws a usage ToolError naming the setting: an unknown name, a breakpoint
// that is not TIME:VALUE, a time that is not a finite number of seconds from
// 0 on or that goes back, a value that does not parse.
hostkit::SettingAutomation parseAutomateArgument(const std::string& argument);

// Throws a usage ToolError naming the setting when one is automated twice, or
// is both changed by --set and automated.
void checkAutomatedOnce(const std::vector<ParamChange>& changes,
                        const std::vector<hostkit::SettingAutomation>& automation);

}  // namespace quorbel::tool
