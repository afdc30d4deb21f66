#pragma once
// The parameter object of the effect: the 22 settings and the mask of those
// changed since the effect last applied them.

#include "SoundEnginePlugin/ChangeMask.h"
#include "SoundEnginePlugin/EqSettings.h"
#include "host/IAkPluginParam.h"

namespace quorbel {

class QuorbelFXParams final : public AK::IAkPluginParam {
public:
    // The mask starts clear; the settings stay undefined until Init.
    QuorbelFXParams() = default;
    ~QuorbelFXParams() = default;

    // Reads the value as one 32-bit float, whatever the parameter's type.
    AKRESULT SetParam(AkPluginParamID id, const void* value, AkUInt32 size) override;
    AK::IAkPluginParam* Clone(AK::IAkPluginMemAlloc* allocator) override;
    // A size of 0 gives the defaults; otherwise the block is read.
    AKRESULT Init(AK::IAkPluginMemAlloc* allocator, const void* block, AkUInt32 blockSize) override;
    AKRESULT Term(AK::IAkPluginMemAlloc* allocator) override;
    // The packed 76-byte little-endian block; bytes after the first 76 are ignored.
    AKRESULT SetParamsBlock(const void* block, AkUInt32 blockSize) override;

    // Read by the effect at every stereo block; the effect clears the mask
    // once it has brought its bands to the settings.
    ChangeMask changeMask;
    EqSettings settings;

private:
    void StoreConverted(std::size_t id, float value);
    void StoreDefaults();
};

// The parameter factory: a new object from `allocator`, or null.
AK::IAkPluginParam* CreateQuorbelFXParams(AK::IAkPluginMemAlloc* allocator);

}  // namespace quorbel
