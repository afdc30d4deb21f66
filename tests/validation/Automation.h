#pragma once
// The seeded automation a validation run applies between blocks: single
// changes with valid and invalid IDs, values from each setting's normal range
// and from the awkward ones, whole random parameter blocks (and short or
// missing ones), Reset, TimeSkip and Clone.

#include <cstdint>
#include <string>
#include <vector>

#include "host/AkTypes.h"
#include "tests/validation/SeededRandom.h"

namespace quorbel::validation {

struct AutomationStep {
    enum class Kind {
        SetParam,           // an ID from 0 to 21, any value
        SetParamInvalidId,  // an ID from 22 to 65535
        SetParamNoValue,    // a valid ID and a null value pointer
        SetParamsBlock,     // 76 or more random bytes
        SetParamsBlockShort,  // 1 to 75 random bytes, or a null pointer with size 76
        Reset,
        TimeSkip,
        Clone,
    };

    Kind kind = Kind::SetParam;
    AkPluginParamID id = 0;
    float value = 0.0f;
    std::vector<unsigned char> block;  // exactly the bytes the call may read
    bool nullBlock = false;
    AkUInt32 blockSize = 0;
    AkUInt32 frames = 0;  // for TimeSkip

    std::string describe() const;
};

class Automation {
public:
    // Frequencies of the peaking bands are drawn below Nyquist at this rate.
    Automation(SeededRandom& random, AkUInt32 sampleRate) : random_(random), sampleRate_(sampleRate) {}

    AutomationStep next();

    // A value in the setting's usual range: the enable flags 0 or 1, the
    // channel -1 to 2, the gains within +-24 dB (Butterworth) or +-30 dB
    // (peaking), frequencies 10 Hz up to the band's limit, the type codes 0
    // to 3 and a few others, Q from 0.1 to 10.
    float normalValue(AkPluginParamID id);
    // 0, -0, NaNs, the infinities, subnormals, 1e30 or -1e30.
    float awkwardValue();

private:
    float frequencyBetween(float lowHz, float highHz);

    SeededRandom& random_;
    AkUInt32 sampleRate_;
};

}  // namespace quorbel::validation
