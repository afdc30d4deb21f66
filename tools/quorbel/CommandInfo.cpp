// quorbel info: the registration record and the 22 settings.

#include <cstdio>
#include <memory>
#include <string>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "hostkit/HostSession.h"
#include "toolkit/BandSummary.h"
#include "tools/quorbel/Command.h"
#include "tools/quorbel/CommonOptions.h"
#include "toolkit/QuorbelPlugin.h"
#include "toolkit/PresetCodec.h"
#include "toolkit/SettingValue.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolSession.h"

namespace quorbel::tool {

namespace {

// Loads a plug-in, asks a short-lived instance to describe itself, and prints its registration
// record followed by a table of the settings. runInfo() gathers everything from the plug-in before
// it prints, so a load or query that throws leaves no half-written report. The settings table
// comes from kParams, not from the loaded library, and passes through typeName() and defaultText()
// row by row. addInfoCommand() only declares the option; the work starts when the returned
// function is called after parsing.
const char* typeName(ParamType type)
{
    switch (type) {
    case ParamType::Bool:
        return "bool";
    case ParamType::Int:
        return "int32";
    case ParamType::Float:
        return "float32";
    }
    return "?";
}

// Gets the default by turning the default block into a preset and looking the setting up there, so
// the table shows a value the way presets write it. Each name in kParams must therefore be a key
// of that preset, as a const lookup in nlohmann::json needs the key to exist.
std::string defaultText(const ParamInfo& param)
{
    const nlohmann::ordered_json preset = blockToPreset(defaultParamBlock());
    const nlohmann::ordered_json& value = preset[param.name];
    if (value.is_string()) {
        // A value the preset spells as text is shown with the number behind it, since the block
        // holds the number.
        return value.get<std::string>() + " (" + shortNumber(param.defaultValue) + ")";
    }
    if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
    return value.dump();
}

// GetPluginInfo from a fresh instance, which is then given back.
AkPluginInfo pluginInfo(const QuorbelPlugin& plugin)
{
    // The result is kept until the session has ended, so a refusal is reported only after the
    // instance is given back.
    hostkit::HostSession session(&plugin.record());
    AK::IAkInPlaceEffectPlugin* effect = session.createEffect();
    checkSession(session, plugin.path());
    AkPluginInfo info;
    const AKRESULT result = effect->GetPluginInfo(info);
    session.end();
    if (result != AK_Success) {
        throw runtimeError("the plug-in " + inQuotes(plugin.path()) + " refused GetPluginInfo (result " +
                           std::to_string(static_cast<int>(result)) + ")");
    }
    // Checked a second time because ending the session also calls into the plug-in.
    checkSession(session, plugin.path());
    return info;
}

void runInfo(const std::string& pluginOption)
{
    const QuorbelPlugin plugin = QuorbelPlugin::load(resolvePluginPath(pluginOption));
    // A reference into `plugin`, which must stay alive for the whole report.
    const AK::PluginRegistration& record = plugin.record();
    const AkPluginInfo info = pluginInfo(plugin);

    std::printf("Library       %s\n", plugin.path().c_str());
    std::printf("Records       %d in %s\n", plugin.library().recordCount(), AK::kPluginListSymbol);
    std::printf("Record        type %d (effect), company %u, plug-in %u\n", static_cast<int>(record.eType),
                record.uCompanyID, record.uPluginID);
    std::printf("Factories     effect %s, parameters %s\n", record.pCreateFunc ? "present" : "missing",
                record.pCreateParamFunc ? "present" : "missing");
    // The build version is printed whole, then as the bits above the low byte and the low byte:
    // 258 (0x0102) shows as "258 (1.2)".
    std::printf("Plug-in info  type %d, build version %u (%u.%u), in place %s, processes objects %s\n",
                static_cast<int>(info.eType), info.uBuildVersion, info.uBuildVersion >> 8, info.uBuildVersion & 0xFF,
                info.bIsInPlace ? "yes" : "no", info.bCanProcessObjects ? "yes" : "no");
    std::printf("\nSettings (%zu), parameter block of %zu bytes:\n", kParams.size(), kParamsBlockSize);
    std::printf("  %2s  %-17s %-8s %6s  %s\n", "ID", "name", "type", "offset", "default");
    for (const ParamInfo& param : kParams) {
        std::printf("  %2u  %-17s %-8s %6zu  %s\n", static_cast<unsigned>(param.id), param.name, typeName(param.type),
                    param.blockOffset, defaultText(param).c_str());
    }
}

}  // namespace

Command addInfoCommand(CLI::App& app)
{
    // CLI11 keeps a reference to this string and fills it during parsing, after this function has
    // returned. The run function shares ownership, so the Command must be kept until parsing is
    // over.
    auto pluginOption = std::make_shared<std::string>();
    CLI::App* info = app.add_subcommand(
        "info", "Load the plug-in and show its registration record, what GetPluginInfo reports, and the " +
                    std::to_string(kParamCount) + " settings with their IDs, types, block offsets and defaults");
    addPluginOption(*info, *pluginOption);
    info->footer("\nExample:\n  quorbel info --plugin build/Quorbel.so");
    return {info, [pluginOption] { runInfo(*pluginOption); }};
}

}  // namespace quorbel::tool
