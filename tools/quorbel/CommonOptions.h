#pragma once
// The options several commands share: the settings (--preset, --set) and
// where the plug-in library is (--plugin).

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/quorbel/SessionSettings.h"

namespace quorbel::tool {

struct SettingsOptions {
    std::string presetPath;
    std::vector<std::string> sets;
};

void addSettingsOptions(CLI::App& command, SettingsOptions& options);

// The --set changes first (usage errors), then the preset file. Throws a ToolError.
SessionSettings resolveSettings(const SettingsOptions& options);

void addPluginOption(CLI::App& command, std::string& pluginPath);

// The --plugin path, or the library next to the executable.
std::string resolvePluginPath(const std::string& option);

// A footer for --help: the setting names and the words values may use.
std::string settingsHelpFooter();

}  // namespace quorbel::tool
