#pragma once
// Scalar types and result codes shared by the sound engine and the plug-in.

#include <cstdint>

using AkUInt8 = std::uint8_t;
using AkUInt16 = std::uint16_t;
using AkUInt32 = std::uint32_t;
using AkInt32 = std::int32_t;
using AkReal32 = float;
using AkReal64 = double;

using AkPluginParamID = AkUInt16;

// The result of every host-facing operation.
enum AKRESULT : AkInt32 {
    AK_NotImplemented = 0,
    AK_Success = 1,
    AK_InvalidParameter = 31,
    AK_DataReady = 45,
    AK_InsufficientMemory = 52,
};

// Plug-in kinds a registration record and GetPluginInfo can report.
enum AkPluginType : AkInt32 {
    AkPluginTypeNone = 0,
    AkPluginTypeEffect = 3,
};
