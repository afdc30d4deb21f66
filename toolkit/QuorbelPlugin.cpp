/*
 * Looks up the registration record by type, company and plug-in ID, either in a library opened
 * from disk or in a linked list, and throws when there is none.
 */
#include "toolkit/QuorbelPlugin.h"

#include <filesystem>
#include <utility>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

QuorbelPlugin QuorbelPlugin::load(const std::string& path)
{
    // Checked before opening, so that a wrong path gets a message with the --plugin hint.
    if (!std::filesystem::exists(path)) {
        throw runtimeError("cannot load the plug-in " + inQuotes(path) + ": no such file (give its path with --plugin)");
    }
    hostkit::PluginLibrary library;
    if (!library.open(path)) throw runtimeError(library.error());
    const AK::PluginRegistration* record = library.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) throw runtimeError(library.error());
    // The library moves into the object with the record found in it, so both are kept together.
    return QuorbelPlugin(std::move(library), record);
}

QuorbelPlugin QuorbelPlugin::linked(AK::PluginRegistration* const& head)
{
    hostkit::PluginLibrary library = hostkit::PluginLibrary::linked(head, "the linked plug-in list");
    const AK::PluginRegistration* record = library.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) throw runtimeError("the linked plug-in list holds no Quorbel record");
    return QuorbelPlugin(std::move(library), record);
}

}  // namespace quorbel::tool
