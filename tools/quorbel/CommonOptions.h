#pragma once
// The options several commands share: the settings (--preset, --set, and
// for render --automate) and where the plug-in library is (--plugin).

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "toolkit/SessionSettings.h"

namespace quorbel::tool {

struct SettingsOptions {
    std::string presetPath;
    std::vector<std::string> sets;
    std::vector<std::string> automates;
};

void addSettingsOptions(CLI::App& command, SettingsOptions& options);
// --automate, for a command that runs audio through the plug-in.
void addAutomationOption(CLI::App& command, SettingsOptions& options);

// The --set changes and the --automate lanes first (usage errors), then the
// preset file. Throws a ToolError.
SessionSettings resolveSettings(const SettingsOptions& options);

void addPluginOption(CLI::App& command, std::string& pluginPath);

// The --plugin path, or the library next to the executable.
std::string resolvePluginPath(const std::string& option);

// A footer for --help: the setting names and the words values may use.
std::string settingsHelpFooter();

}  // namespace quorbel::tool
