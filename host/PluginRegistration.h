#pragma once
// How the engine discovers plug-ins: a list head named g_pAKPluginList, onto
// whose front each registration record pushes itself when it is initialised.
// A plug-in library defines and exports the head of its own list; a host that
// links plug-ins statically defines the one head they all push onto.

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

extern "C" {
extern AK::PluginRegistration* g_pAKPluginList;
}
