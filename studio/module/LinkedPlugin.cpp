// LoadedPlugin for a host that links the plug-in into itself, as the studio
// module does: the record is found by walking the host's own
// g_pAKPluginList, which the plug-in's registration object joined when the
// module started, and objects are created through the record's factories as
// from a loaded library. There is nothing to open, so the path is ignored.

#include "tools/quorbel/LoadedPlugin.h"

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "tools/quorbel/ToolError.h"

extern "C" {
extern AK::PluginRegistration* g_pAKPluginList;
}

namespace quorbel::tool {

LoadedPlugin::LoadedPlugin(const std::string& /*path*/)
{
    for (const AK::PluginRegistration* record = g_pAKPluginList; record; record = record->pNext) {
        if (record->eType == kPluginType && record->uCompanyID == kCompanyID && record->uPluginID == kPluginID &&
            record->pCreateFunc != nullptr && record->pCreateParamFunc != nullptr) {
            record_ = record;
            return;
        }
    }
    throw runtimeError("the linked plug-in list holds no Quorbel record");
}

std::string defaultPluginPath() { return "(linked)"; }

}  // namespace quorbel::tool
