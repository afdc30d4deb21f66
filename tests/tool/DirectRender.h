#pragma once
// The reference path: the same samples pushed through the plug-in API by the
// test itself, with the host kit: load the library, its record's factories,
// Init, SetParam, Execute block by block in the engine's buffer layout, Term.

#include <cstdint>
#include <utility>
#include <vector>

#include "host/AkTypes.h"
#include "tests/tool/HandBuiltBlocks.h"
#include "tests/tool/WavFiles.h"

namespace quorbel::tooltest {

struct DirectSettings {
    const Block* initBlock = nullptr;  // null: Init without a block
    std::vector<std::pair<AkPluginParamID, float>> changes;
};

// `input` through the plug-in in blocks of `blockSize` frames; the last block
// has only the frames left. Fails the test if the plug-in cannot be driven.
Audio renderDirect(const Audio& input, const DirectSettings& settings, AkUInt16 blockSize);

}  // namespace quorbel::tooltest
