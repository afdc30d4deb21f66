#pragma once
// An audio file through the plug-in, block by block, into a 32-bit float WAV
// at the input's rate and channel count.

#include <cstdint>
#include <optional>
#include <string>

#include "host/AkTypes.h"
#include "toolkit/QuorbelPlugin.h"
#include "tools/fileio/OutputFile.h"
#include "toolkit/SessionSettings.h"

namespace quorbel::tool {

struct RenderRequest {
    std::string inputPath;
    std::string outputPath;
    AkUInt16 blockSize = 1024;  // uMaxFrames of every block
    bool progressBar = true;    // its own bar on a terminal; a batch draws one for all its files
};

struct RenderSummary {
    std::int64_t frames = 0;
    int channels = 0;
    int sampleRate = 0;
    std::int64_t blocks = 0;
    bool rf64 = false;  // written as RF64, too long for a plain WAV
    std::string note;   // what the user should know of how the input was read, or empty
};

// Reads the input, runs every block through Execute (the last one with
// uValidFrames below uMaxFrames when the length asks for it) and writes the
// output under its final name only when all went well. Throws a ToolError.
RenderSummary renderFile(const QuorbelPlugin& plugin, const SessionSettings& settings, const RenderRequest& request);

// The same, leaving the commit to the caller: `output` is opened for
// request.outputPath once the input is open, and holds the finished render.
RenderSummary renderInto(const QuorbelPlugin& plugin, const SessionSettings& settings, const RenderRequest& request,
                         std::optional<OutputFile>& output);

}  // namespace quorbel::tool
