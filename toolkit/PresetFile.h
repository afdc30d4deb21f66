#pragma once
// Preset files (JSON) and parameter block files (76 raw bytes) on disk.

#include <string>

#include "toolkit/PresetCodec.h"

namespace quorbel::tool {

// Reads and encodes a preset file; throws a runtime ToolError naming the file.
ParamBlock loadPresetFile(const std::string& path);

// Reads a block file of exactly 76 bytes; throws a runtime ToolError naming the file.
ParamBlock loadBlockFile(const std::string& path);

}  // namespace quorbel::tool
