#pragma once
// How the engine tells Quorbel apart from every other plug-in it loads.

#include "host/AkTypes.h"

namespace quorbel {

inline constexpr AkPluginType kPluginType = AkPluginTypeEffect;
inline constexpr AkUInt32 kCompanyID = 64;
inline constexpr AkUInt32 kPluginID = 25568;

}  // namespace quorbel
