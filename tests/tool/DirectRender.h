#pragma once
// The reference path: the same samples pushed through the plug-in API by the
// test itself: load the library, its record's factories, Init, SetParam,
// Execute block by block in the engine's buffer layout, Term. It makes every
// call itself and shares no code with the host kit's session, which the tool
// runs on, so that the tool is checked against something independent.

#include <cstdint>
#include <utility>
#include <vector>

#include "host/AkTypes.h"
#include "tests/tool/HandBuiltBlocks.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {

using SetParamCalls = std::vector<std::pair<AkPluginParamID, float>>;

struct DirectSettings {
    const Block* initBlock = nullptr;  // null: Init without a block
    SetParamCalls changes;             // before the effect is created
    // beforeBlock[b]: the calls before block b, after the effect's Init;
    // blocks past the end get none.
    std::vector<SetParamCalls> beforeBlock;
};

// `input` through the plug-in in blocks of `blockSize` frames; the last block
// has only the frames left. Fails the test if the plug-in cannot be driven.
Audio renderDirect(const Audio& input, const DirectSettings& settings, AkUInt16 blockSize);

}  // namespace quorbel::tooltest
