#pragma once
// Many audio files through the plug-in at once, into a folder: each input
// rendered and committed as a single render is (nothing half-written), on
// several threads, a file that fails reported with its reason while the
// others go on, one progress line for the batch and a summary.

#include <cstdint>
#include <string>
#include <vector>

#include "host/AkTypes.h"
#include "toolkit/QuorbelPlugin.h"
#include "toolkit/SessionSettings.h"

namespace quorbel::tool {

struct BatchFile {
    std::string input;
    std::string output;
};

// What the inputs name, with their outputs under `outputFolder`: a file
// becomes the folder's file of its name, a folder's audio files (by their
// extensions, hidden names left out) keep their paths below it. Every
// output ends in .wav (a name already ending in .wav keeps its own). Throws
// a runtime ToolError when two inputs would write the same output.
std::vector<BatchFile> planBatch(const std::vector<std::string>& inputs, const std::string& outputFolder);

struct BatchRequest {
    std::vector<BatchFile> files;
    std::string outputFolder;
    AkUInt16 blockSize = 1024;
    int jobs = 1;
};

struct BatchSummary {
    std::int64_t rendered = 0;  // files
    std::int64_t failed = 0;
    std::int64_t frames = 0;  // of the rendered files
};

// Renders every file, `jobs` at a time. Failures and notes go to stderr as
// they come, each one line naming the file. A fatal signal ends the tool
// once the commits under way are done, removing the unfinished outputs.
BatchSummary renderBatch(const QuorbelPlugin& plugin, const SessionSettings& settings, const BatchRequest& request);

// The cores this process may run on.
int availableCores();

}  // namespace quorbel::tool
