#pragma once
// The stream format an effect is initialised with.

#include "host/AkAudioBuffer.h"

struct AkAudioFormat {
    AkUInt32 uSampleRate = 0;
    AkChannelConfig channelConfig{};
};
