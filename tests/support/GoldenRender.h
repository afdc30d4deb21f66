#pragma once
// One golden case rendered through a registration record, however the host
// found it: in a loaded library's list or in its own.

#include <cstdint>
#include <vector>

#include "host/PluginRegistration.h"
#include "tests/support/GoldenCases.h"

namespace quorbel::golden {

// The case's signal through a new parameter object and effect from `record`,
// in blocks of `blockSize` frames; the hash of the output. The interleaved
// output goes to `output` when it is given. Failed host calls and leaks are
// test failures that name the case.
std::uint64_t renderGoldenCase(const AK::PluginRegistration& record, const GoldenCase& golden, AkUInt16 blockSize,
                               std::vector<float>* output = nullptr);

// The same for a case whose settings move: its blocks of `blockSize` frames
// cut at each move's frame, the move's changes sent before that block.
std::uint64_t renderMovingGoldenCase(const AK::PluginRegistration& record, const MovingGoldenCase& golden,
                                     AkUInt16 blockSize, std::vector<float>* output = nullptr);

}  // namespace quorbel::golden
