#pragma once
// The hosts of each format, behind openHost().

#include <memory>
#include <string>

#include "tests/plugins/FormatHost.h"

namespace quorbel::plugintest {

// `path`: the CLAP file, the VST3 module inside its bundle, the LV2 bundle's folder.
std::unique_ptr<FormatHost> openClapHost(const std::string& path, double sampleRate, std::uint32_t maxFrames);
std::unique_ptr<FormatHost> openVst3Host(const std::string& path, double sampleRate, std::uint32_t maxFrames);
std::unique_ptr<FormatHost> openLv2Host(const std::string& bundle, double sampleRate, std::uint32_t maxFrames);

}  // namespace quorbel::plugintest
