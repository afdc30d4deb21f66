#pragma once
// One block of audio as the engine hands it to an effect.

#include <cstddef>

#include "host/AkTypes.h"

struct AkChannelConfig {
    AkUInt8 uNumChannels = 0;
};

// Non-interleaved 32-bit float samples: channel c starts c * uMaxFrames
// samples after pData. Only the first uValidFrames samples of each channel
// hold audio of this block.
struct AkAudioBuffer {
    void* pData = nullptr;
    AkChannelConfig channelConfig{};
    AkUInt16 uMaxFrames = 0;
    AkUInt16 uValidFrames = 0;
    AKRESULT eState = AK_Success;  // the engine's; effects never touch it

    AkUInt32 NumChannels() const { return channelConfig.uNumChannels; }

    AkReal32* GetChannel(AkUInt32 channel) const
    {
        return static_cast<AkReal32*>(pData) + static_cast<std::size_t>(channel) * uMaxFrames;
    }
};
