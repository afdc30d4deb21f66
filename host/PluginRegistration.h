#pragma once
// How the engine discovers the plug-ins of a library: the library exports a
// list head named g_pAKPluginList; each registration record pushes itself on
// the front of that list when the library is loaded.

#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"

namespace AK {

using CreatePluginFunc = IAkPlugin* (*)(IAkPluginMemAlloc* allocator);
using CreateParamFunc = IAkPluginParam* (*)(IAkPluginMemAlloc* allocator);

struct PluginRegistration {
    PluginRegistration* pNext = nullptr;
    AkPluginType eType = AkPluginTypeNone;
    AkUInt32 uCompanyID = 0;
    AkUInt32 uPluginID = 0;
    CreatePluginFunc pCreateFunc = nullptr;
    CreateParamFunc pCreateParamFunc = nullptr;
    // Further engine callbacks; Quorbel registers none of them.
    void* pBankCallback = nullptr;
    void* pDeviceCallback = nullptr;

    // Links this record to the front of the list headed by `head`.
    PluginRegistration(PluginRegistration*& head, AkPluginType type, AkUInt32 companyID,
                       AkUInt32 pluginID, CreatePluginFunc create, CreateParamFunc createParams)
        : pNext(head), eType(type), uCompanyID(companyID), uPluginID(pluginID),
          pCreateFunc(create), pCreateParamFunc(createParams)
    {
        head = this;
    }
};

// The name under which a library exports its list head.
constexpr const char* kPluginListSymbol = "g_pAKPluginList";

}  // namespace AK
