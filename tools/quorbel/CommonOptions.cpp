/*
 * Registers command-line options that commands share and turns what they collected into settings
 * and a library path. The add functions bind CLI11 options to strings and vectors the caller owns;
 * these are filled when the command line is parsed, so they must outlive the parse, and
 * resolveSettings and resolvePluginPath belong after it.
 */
#include "tools/quorbel/CommonOptions.h"

#include <string>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "tools/quorbel/AutomationArgument.h"
#include "hostkit/PluginLibrary.h"
#include "tools/fileio/ProgramFolder.h"
#include "toolkit/PresetFile.h"
#include "toolkit/SettingValue.h"

namespace quorbel::tool {

void addSettingsOptions(CLI::App& command, SettingsOptions& options)
{
    command.add_option("--preset", options.presetPath,
                       "Preset file: a JSON object of setting names; missing names take their defaults. "
                       "The plug-in's parameter object is initialised with its " +
                           std::to_string(kParamsBlockSize) + "-byte block; without a preset, with its own defaults")
        ->type_name("FILE.json");
    // Each --set takes exactly one value, so a word after it is not swallowed as a second one.
    // TakeAll keeps the repeats: "--set a=1 --set a=2" leaves both strings in options.sets, in
    // that order.
    command
        .add_option("--set", options.sets,
                    "Change one setting after the preset, sent through SetParam as a 32-bit float. "
                    "Repeatable, applied in order")
        ->type_name("NAME=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void addAutomationOption(CLI::App& command, SettingsOptions& options)
{
    command
        .add_option("--automate", options.automates,
                    "Move one setting over time by breakpoints: T is seconds from the start of the file, V a value "
                    "as --set takes it. Floats move linearly between breakpoints, ints and flags step; before the "
                    "first and after the last the nearest value holds. Before each block the value at its first "
                    "frame is sent through SetParam when it changed. Repeatable, one setting each, applied after "
                    "the preset and --set")
        ->type_name("NAME=T:V[,T:V...]")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

SessionSettings resolveSettings(const SettingsOptions& options)
{
    SessionSettings settings;
    for (const std::string& argument : options.sets) settings.changes.push_back(parseSetArgument(argument));
    for (const std::string& argument : options.automates) {
        settings.automation.push_back(parseAutomateArgument(argument));
    }
    // Needs both lists complete, so it follows the two loops.
    checkAutomatedOnce(settings.changes, settings.automation);
    // An empty path means no preset and leaves initBlock as SessionSettings constructs it. Reading
    // the file last lets a mistake in an argument be reported before a problem with the preset.
    if (!options.presetPath.empty()) settings.initBlock = loadPresetFile(options.presetPath);
    return settings;
}

void addPluginOption(CLI::App& command, std::string& pluginPath)
{
    command.add_option("--plugin", pluginPath, "The plug-in library to load (default: " +
                                                   hostkit::pluginFileName() + " next to this program)")
        ->type_name("PATH");
}

// Without --plugin, the plug-in built next to the executable.
std::string resolvePluginPath(const std::string& option)
{
    return option.empty() ? besideThisProgram(hostkit::pluginFileName()) : option;
}

std::string settingsHelpFooter()
{
    // The names and value words come from functions, but the patterns *Enabled and *Channel and
    // the names band1Type and band4Type are spelled out here, so renaming such a setting means
    // changing this text too.
    return "\nSettings: " + settingNames() +
           ".\nValues: numbers (nan and inf included); " + valueWords(ValueKind::Flag) + " for the *Enabled flags; " +
           valueWords(ValueKind::Channel) + " for *Channel; " + valueWords(ValueKind::FilterType) +
           " for band1Type and band4Type. 'quorbel info' lists IDs, types and defaults.";
}

}  // namespace quorbel::tool
