/*
 * Builds an effect and a parameter object in memory from the host's allocator and logs the host's
 * calls on them as lines of text. The host reaches both through the factories in the registration
 * record. Return codes and deliberate misbehaviour are read from one shared behaviour struct at
 * the moment of each call, so a test has to set a field before the call it should affect.
 * Behaviour, log and last Init arguments are shared by all instances and outlive them, so tests
 * stay independent only if resetRecording runs between them.
 */
#include "tests/hostkit/RecordingPlugin.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace quorbel::hostkit::test {

namespace {

RecordingBehaviour currentBehaviour;
std::vector<std::string> calls;
EffectInitArguments initArguments;

void note(const std::string& line) { calls.push_back(line); }

// Nine significant digits tell any two floats apart, and trailing zeros are dropped: 120.0f gives
// "120", 0.1f gives "0.100000001".
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

class RecordingParams final : public AK::IAkPluginParam {
public:
    AKRESULT SetParam(AkPluginParamID id, const void* value, AkUInt32 size) override
    {
        float received = 0.0f;
        // A null value or a size other than a float's leaves 0, so the log shows such a call as "=
        // 0", just like a real zero.
        if (value != nullptr && size == sizeof received) std::memcpy(&received, value, sizeof received);
        note("SetParam " + std::to_string(id) + " = " + number(received));
        // The line is already logged, so a refused setting shows up in the log too.
        return id == currentBehaviour.refusedSetting ? AK_InvalidParameter : AK_Success;
    }
    IAkPluginParam* Clone(AK::IAkPluginMemAlloc*) override { return nullptr; }
    AKRESULT Init(AK::IAkPluginMemAlloc*, const void* block, AkUInt32 blockSize) override
    {
        note(std::string("Params.Init ") + (block == nullptr ? "without a block" : "block") + " size " +
             std::to_string(blockSize));
        return currentBehaviour.paramsInit;
    }
    AKRESULT Term(AK::IAkPluginMemAlloc* allocator) override
    {
        note("Params.Term");
        // The object sits in allocator memory through placement new, so it is destroyed by hand
        // and its storage handed back; delete would not match.
        this->~RecordingParams();
        allocator->Free(this);
        return AK_Success;
    }
    AKRESULT SetParamsBlock(const void*, AkUInt32) override { return AK_Success; }
};

class RecordingEffect final : public AK::IAkInPlaceEffectPlugin {
public:
    AKRESULT Term(AK::IAkPluginMemAlloc* allocator) override
    {
        note("Effect.Term");
        const AKRESULT result = currentBehaviour.effectTerm;
        this->~RecordingEffect();
        allocator->Free(this);
        // A failing code is returned after the object is already gone, so the host must not use or
        // terminate it again.
        return result;
    }
    AKRESULT Reset() override { return AK_Success; }
    AKRESULT GetPluginInfo(AkPluginInfo& info) override
    {
        info.eType = AkPluginTypeEffect;
        return AK_Success;
    }
    AKRESULT Init(AK::IAkPluginMemAlloc* allocator, AK::IAkEffectPluginContext* context, AK::IAkPluginParam* params,
                  AkAudioFormat& format) override
    {
        // Execute is given no allocator, so Init must have run before an Execute that allocates or
        // frees.
        allocator_ = allocator;
        // Stored before the result is chosen, so an Init told to fail still leaves its arguments
        // for the test.
        initArguments = {allocator, context, params};
        note("Effect.Init rate " + std::to_string(format.uSampleRate) + " channels " +
             std::to_string(format.channelConfig.uNumChannels));
        return currentBehaviour.effectInit;
    }
    void Execute(AkAudioBuffer* buffer) override
    {
        note("Execute channels " + std::to_string(buffer->NumChannels()) + " max " +
             std::to_string(buffer->uMaxFrames) + " valid " + std::to_string(buffer->uValidFrames));
        if (currentBehaviour.transform) {
            for (AkUInt32 c = 0; c < buffer->NumChannels(); ++c) {
                float* samples = buffer->GetChannel(c);
                // The channel term makes swapped channels visible: 0.5 becomes 1 on channel 0 and
                // 2 on channel 1. Frames past uValidFrames stay untouched.
                for (AkUInt32 i = 0; i < buffer->uValidFrames; ++i) samples[i] = samples[i] * 2.0f + static_cast<float>(c);
            }
        }
        if (currentBehaviour.freeAStranger) {
            static int stranger = 0;
            allocator_->Free(&stranger);
        }
        if (currentBehaviour.executeRequest == 0) return;
        auto* bytes = static_cast<unsigned char*>(allocator_->Malloc(currentBehaviour.executeRequest, "Recording.cpp", 12));
        if (bytes == nullptr) return;
        // The index equals the size: a request of 16 writes byte 16, the first one behind the
        // block. The allocator must own memory there.
        if (currentBehaviour.writePastTheBlock) bytes[currentBehaviour.executeRequest] = 0;
        if (!currentBehaviour.keepTheBlock) allocator_->Free(bytes);
    }
    AKRESULT TimeSkip(AkUInt32) override { return AK_DataReady; }

private:
    AK::IAkPluginMemAlloc* allocator_ = nullptr;
};

AK::IAkPlugin* createEffect(AK::IAkPluginMemAlloc* allocator)
{
    note("CreateEffect");
    // Logged first, so a test can see that the factory was called even when it gives nothing.
    if (currentBehaviour.factoriesGiveNothing) return nullptr;
    void* storage = allocator->Malloc(sizeof(RecordingEffect), "Recording.cpp", 1);
    return storage == nullptr ? nullptr : new (storage) RecordingEffect;
}

AK::IAkPluginParam* createParams(AK::IAkPluginMemAlloc* allocator)
{
    note("CreateParams");
    if (currentBehaviour.factoriesGiveNothing) return nullptr;
    void* storage = allocator->Malloc(sizeof(RecordingParams), "Recording.cpp", 2);
    return storage == nullptr ? nullptr : new (storage) RecordingParams;
}

// A list head private to this file, so constructing the record does not touch a list the program
// shares.
AK::PluginRegistration* listHead = nullptr;
const AK::PluginRegistration registration(listHead, AkPluginTypeEffect, 1, 2, &createEffect, &createParams);

}  // namespace

RecordingBehaviour& behaviour() { return currentBehaviour; }

std::vector<std::string>& callLog() { return calls; }

void resetRecording()
{
    currentBehaviour = RecordingBehaviour{};
    calls.clear();
    initArguments = EffectInitArguments{};
}

const AK::PluginRegistration* recordingRecord() { return &registration; }

// Refers to the live record, which the next Init or reset overwrites. The pointers may outlive
// their objects, so compare them but don't follow them.
const EffectInitArguments& lastEffectInit() { return initArguments; }

}  // namespace quorbel::hostkit::test
