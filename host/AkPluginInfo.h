#pragma once
// What a plug-in reports about itself through GetPluginInfo.

#include "host/AkTypes.h"

struct AkPluginInfo {
    AkPluginType eType = AkPluginTypeNone;
    AkUInt32 uBuildVersion = 0;
    bool bIsInPlace = false;
    bool bCanProcessObjects = false;
    AkUInt32 uHostFlags = 0;  // the engine's own; a plug-in leaves it alone
};

// The interface revision a plug-in is built against: year << 8 | revision.
constexpr AkUInt32 kAkPluginBuildVersion = (2023u << 8) + 1u;
