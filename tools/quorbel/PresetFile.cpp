/*
 * Moves plug-in settings between disk and memory: JSON presets and raw parameter blocks become a
 * ParamBlock, and a block becomes preset text. Both loaders first take the whole file as bytes,
 * and a failure to read it becomes a runtime error that quotes the path. The preset route then
 * parses and lets presetToBlock do the conversion; the block route compares sizes and copies.
 */
#include "tools/quorbel/PresetFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

std::string readWholeFile(const std::string& path)
{
    std::error_code error;
    // With an error code is_directory does not throw; a missing path yields false here and fails
    // at the open below.
    if (std::filesystem::is_directory(path, error)) throw runtimeError("cannot read " + inQuotes(path) + ": it is a folder");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw runtimeError("cannot read " + inQuotes(path) + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw runtimeError("cannot read " + inQuotes(path) + ": " + std::strerror(errno));
    return bytes;
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string withoutExceptionTag(const std::string& message)
{
    const std::size_t end = message.find("] ");
    // The 2 skips the bracket and blank; text of another shape passes unchanged.
    return message.front() == '[' && end != std::string::npos ? message.substr(end + 2) : message;
}

}  // namespace

ParamBlock loadPresetFile(const std::string& path)
{
    const std::string text = readWholeFile(path);
    nlohmann::json preset;
    try {
        preset = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw runtimeError(inQuotes(path) + " is not valid JSON: " + withoutExceptionTag(error.what()));
    }
    return presetToBlock(preset, inQuotes(path));
}

ParamBlock loadBlockFile(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    // The copy below takes block.size() bytes whatever the file held, so another length has to
    // stop here.
    if (bytes.size() != kParamsBlockSize) {
        throw runtimeError(inQuotes(path) + " holds " + std::to_string(bytes.size()) +
                           " bytes; a parameter block is exactly " + std::to_string(kParamsBlockSize));
    }
    ParamBlock block{};
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

std::string presetText(const ParamBlock& block) { return blockToPreset(block).dump(2) + "\n"; }

}  // namespace quorbel::tool
