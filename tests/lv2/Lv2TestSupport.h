#pragma once
// What the LV2 tests share: files in a scratch folder, renders by the tool,
// and bit-for-bit comparison of two renders.

#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::lv2test {

// `quorbel render IN OUT ARGS...`, read back; fails the test if the tool fails.
tooltest::Audio renderWithTool(const tooltest::ScratchFolder& folder, const tooltest::Audio& input,
                               const std::vector<std::string>& arguments);

// Empty when every sample of both has the same bits, else where they first differ.
std::string firstDifference(const tooltest::Audio& expected, const tooltest::Audio& actual);

// Test audio as a 32-bit float WAV in the folder, under `name`.
std::string writeInput(const tooltest::ScratchFolder& folder, const tooltest::Audio& audio,
                       const std::string& name = "input.wav");

// For a host of someone else's (lv2apply, lv2info) run on the bundle: in a
// sanitizer build, the sanitizer's runtime preloaded, which the bundle needs
// first in any program that opens it, and no leak check of that program.
void preloadSanitizer(tooltest::RunOptions& options);

// A float as text that reads back as the same float through a double.
std::string exactText(float value);

}  // namespace quorbel::lv2test
