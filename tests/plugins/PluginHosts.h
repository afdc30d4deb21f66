#pragma once
// The hosts of each format, behind openHost().

#include <memory>

#include "tests/plugins/FormatHost.h"

namespace quorbel::plugintest {

std::unique_ptr<FormatHost> openClapHost(double sampleRate, std::uint32_t maxFrames);
std::unique_ptr<FormatHost> openVst3Host(double sampleRate, std::uint32_t maxFrames);
std::unique_ptr<FormatHost> openLv2Host(double sampleRate, std::uint32_t maxFrames);

}  // namespace quorbel::plugintest
