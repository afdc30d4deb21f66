#include "tools/quorbel/LoadedPlugin.h"

#include <filesystem>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

LoadedPlugin::LoadedPlugin(const std::string& path)
{
    if (!std::filesystem::exists(path)) {
        throw runtimeError("cannot load the plug-in " + inQuotes(path) + ": no such file (give its path with --plugin)");
    }
    if (!library_.open(path)) throw runtimeError(library_.error());
    record_ = library_.find(kPluginType, kCompanyID, kPluginID);
    if (record_ == nullptr) throw runtimeError(library_.error());
}

std::string defaultPluginPath()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : executable.parent_path();
    return (folder / hostkit::pluginFileName()).string();
}

}  // namespace quorbel::tool
