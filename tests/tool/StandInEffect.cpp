// A library that registers Quorbel's IDs with an effect of its own that runs
// but misbehaves, for the tool's handling of what a session sees refused.
// Built twice:
//   QUORBEL_STAND_IN_HUNGRY   every Execute asks the host allocator for more
//                             than any memory holds, and leaves the block
//                             alone when it gets nothing
//   QUORBEL_STAND_IN_PICKY    SetParam of ID 21 (band4Q) is refused
// Everything else succeeds and leaves the audio as it is.

#include <cstdint>
#include <new>

#include "host/PluginExport.h"
#include "host/PluginRegistration.h"

AK_PLUGIN_EXPORT AK::PluginRegistration* g_pAKPluginList = nullptr;

namespace {

class StandInParams final : public AK::IAkPluginParam {
public:
    AKRESULT SetParam(AkPluginParamID id, const void*, AkUInt32) override
    {
#if defined(QUORBEL_STAND_IN_PICKY)
        if (id == 21) return AK_InvalidParameter;
#endif
        (void)id;
        return AK_Success;
    }
    IAkPluginParam* Clone(AK::IAkPluginMemAlloc*) override { return nullptr; }
    AKRESULT Init(AK::IAkPluginMemAlloc*, const void*, AkUInt32) override { return AK_Success; }
    AKRESULT Term(AK::IAkPluginMemAlloc* allocator) override
    {
        this->~StandInParams();
        allocator->Free(this);
        return AK_Success;
    }
    AKRESULT SetParamsBlock(const void*, AkUInt32) override { return AK_Success; }
};

class StandInEffect final : public AK::IAkInPlaceEffectPlugin {
public:
    AKRESULT Term(AK::IAkPluginMemAlloc* allocator) override
    {
        this->~StandInEffect();
        allocator->Free(this);
        return AK_Success;
    }
    AKRESULT Reset() override { return AK_Success; }
    AKRESULT GetPluginInfo(AkPluginInfo& info) override
    {
        info.eType = AkPluginTypeEffect;
        info.bIsInPlace = true;
        return AK_Success;
    }
    AKRESULT Init(AK::IAkPluginMemAlloc* allocator, AK::IAkEffectPluginContext*, AK::IAkPluginParam*,
                  AkAudioFormat&) override
    {
        allocator_ = allocator;
        return AK_Success;
    }
    void Execute(AkAudioBuffer*) override
    {
#if defined(QUORBEL_STAND_IN_HUNGRY)
        void* scratch = allocator_->Malloc(SIZE_MAX - 8, "StandInEffect.cpp", __LINE__);
        if (scratch != nullptr) allocator_->Free(scratch);
#endif
    }
    AKRESULT TimeSkip(AkUInt32) override { return AK_DataReady; }

private:
    AK::IAkPluginMemAlloc* allocator_ = nullptr;
};

AK::IAkPlugin* createEffect(AK::IAkPluginMemAlloc* allocator)
{
    void* storage = allocator->Malloc(sizeof(StandInEffect), "StandInEffect.cpp", __LINE__);
    return storage == nullptr ? nullptr : new (storage) StandInEffect;
}

AK::IAkPluginParam* createParams(AK::IAkPluginMemAlloc* allocator)
{
    void* storage = allocator->Malloc(sizeof(StandInParams), "StandInEffect.cpp", __LINE__);
    return storage == nullptr ? nullptr : new (storage) StandInParams;
}

AK::PluginRegistration registration(g_pAKPluginList, AkPluginTypeEffect, 64, 25568, createEffect, createParams);

}  // namespace
