#pragma once
// A stand-in plug-in for the host kit's tests: an effect and a parameter
// object that write every call the host makes into one log, answer as the
// test tells them to, and can misbehave with the host's allocator on purpose.
// Its registration record is an ordinary object of the test program.

#include <cstddef>
#include <string>
#include <vector>

#include "host/PluginRegistration.h"

namespace quorbel::hostkit::test {

// What the stand-in does; reset for each test.
struct RecordingBehaviour {
    bool factoriesGiveNothing = false;
    AKRESULT paramsInit = AK_Success;
    AkPluginParamID refusedSetting = 0xFFFF;  // SetParam of this ID returns AK_InvalidParameter
    AKRESULT effectInit = AK_Success;
    AKRESULT effectTerm = AK_Success;
    // Execute asks the allocator for this many bytes (0: nothing) and frees
    // what it got, unless told otherwise below.
    std::size_t executeRequest = 0;
    bool keepTheBlock = false;       // never free it: a leak at Term
    bool writePastTheBlock = false;  // one byte past its end
    bool freeAStranger = false;      // Free of a pointer the allocator never gave
    // Execute writes each sample as sample * 2 + channel.
    bool transform = false;
};

RecordingBehaviour& behaviour();
// One line per call: "Execute max 2 valid 2", "SetParam 3 = 120"...
std::vector<std::string>& callLog();
// Clears the log and the behaviour.
void resetRecording();

// The record, with both factories.
const AK::PluginRegistration* recordingRecord();

// The allocator, context and parameter object the effect's Init received.
struct EffectInitArguments {
    const void* allocator = nullptr;
    const void* context = nullptr;
    const void* params = nullptr;
};
const EffectInitArguments& lastEffectInit();

}  // namespace quorbel::hostkit::test
