/*
 * Opens the plug-in library and picks out Quorbel's registration record, throwing unless both
 * succeed, so record() can dereference its pointer without a check.
 */
#include "tools/quorbel/LoadedPlugin.h"

#include <filesystem>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "tools/quorbel/ProgramFolder.h"
#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

LoadedPlugin::LoadedPlugin(const std::string& path)
{
    // Checked first so that a wrong path gets a message that mentions --plugin.
    if (!std::filesystem::exists(path)) {
        throw runtimeError("cannot load the plug-in " + inQuotes(path) + ": no such file (give its path with --plugin)");
    }
    if (!library_.open(path)) throw runtimeError(library_.error());
    record_ = library_.find(kPluginType, kCompanyID, kPluginID);
    if (record_ == nullptr) throw runtimeError(library_.error());
}

std::string defaultPluginPath() { return besideThisProgram(hostkit::pluginFileName()); }

}  // namespace quorbel::tool
