// The parameter object: single changes, the 76-byte block, clones, Init and Term.
#include "SoundEnginePlugin/QuorbelFXParams.h"

#include <cstring>

#include "SoundEnginePlugin/HostAllocation.h"
#include "SoundEnginePlugin/HostValueConversion.h"
#include "SoundEnginePlugin/LittleEndian.h"

namespace quorbel {

AKRESULT QuorbelFXParams::SetParam(AkPluginParamID id, const void* value, AkUInt32 size)
{
    if (id >= kParamCount || value == nullptr || size < sizeof(float)) return AK_InvalidParameter;
    // The host's float may sit at any address.
    float x;
    std::memcpy(&x, value, sizeof x);
    StoreConverted(id, x);
    changeMask.set(id);
    return AK_Success;
}

AKRESULT QuorbelFXParams::Init(AK::IAkPluginMemAlloc* /*allocator*/, const void* block, AkUInt32 blockSize)
{
    if (blockSize != 0) {
        const AKRESULT result = SetParamsBlock(block, blockSize);
        // A block that could not be read leaves the defaults, so that nothing
        // ever reads undefined settings.
        if (result != AK_Success) StoreDefaults();
        return result;
    }
    StoreDefaults();
    return AK_Success;
}

AKRESULT QuorbelFXParams::Term(AK::IAkPluginMemAlloc* allocator)
{
    this->~QuorbelFXParams();
    allocator->Free(this);
    return AK_Success;
}

// A clone starts with the source's values and every mask bit set, so the
// effect it is handed to brings every band to it; the source stays as it is.
AK::IAkPluginParam* QuorbelFXParams::Clone(AK::IAkPluginMemAlloc* allocator)
{
    // Memory reports name the request by this file and the line of the call.
    auto* clone = NewFromHost<QuorbelFXParams>(*allocator, __FILE__, __LINE__);
    if (clone == nullptr) return nullptr;
    // Byte for byte: NaN payloads and bool bytes other than 1 survive.
    std::memcpy(&clone->settings, &settings, sizeof settings);
    clone->changeMask.setAll();
    return clone;
}

AKRESULT QuorbelFXParams::SetParamsBlock(const void* block, AkUInt32 blockSize)
{
    if (block == nullptr || blockSize < kParamsBlockSize) return AK_InvalidParameter;
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (const ParamInfo& param : kParams) {
        unsigned char* field = settingBytes(settings, param.id);
        const unsigned char* source = bytes + param.blockOffset;
        if (param.type == ParamType::Bool) {
            field[0] = source[0];
        } else {
            const AkUInt32 bits = readLittleEndian32(source);
            std::memcpy(field, &bits, sizeof bits);
        }
    }
    changeMask.setAll();
    return AK_Success;
}

void QuorbelFXParams::StoreConverted(std::size_t id, float value)
{
    unsigned char* field = settingBytes(settings, id);
    switch (kParams[id].type) {
    case ParamType::Bool:
        field[0] = flagFromHostValue(value);
        break;
    case ParamType::Int: {
        const AkInt32 whole = intFromHostValue(value);
        std::memcpy(field, &whole, sizeof whole);
        break;
    }
    case ParamType::Float:
        std::memcpy(field, &value, sizeof value);
        break;
    }
}

void QuorbelFXParams::StoreDefaults()
{
    for (const ParamInfo& param : kParams) StoreConverted(param.id, param.defaultValue);
    changeMask.setAll();
}

}  // namespace quorbel
